/*
 * Turns step counts into one progress value, usually between 0 and 1, and lets stages nest. Work
 * is counted in done_ against total_; publish() turns that ratio into value using the share of the
 * running stage and the scale and offset of the current level. ProgressStage opens a level on
 * construction and closes it on destruction, while nextStage() sets how much of the level the next
 * loop fills. Call setTotal() before stepping, since a total of zero yields no progress.
 * Cancellation runs separately through hooks guarded by their own mutex.
 */
#include "datastorage/ProgressData.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vemra::DataStorage {

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
}

void BaseProgressData::step()
{
    done_.fetch_add(1);
}

void BaseProgressData::step(int n)
{
    done_.fetch_add(n);
}

BaseProgressData::~BaseProgressData() = default;

ProgressData::ProgressData(bool flat)
    : flat_(flat)
{
}

ProgressData::~ProgressData() = default;

void ProgressData::reset()
{
    // A flat record keeps its count, value and cancel flag here.
    if (flat_)
        return;
    QMutexLocker lock(&mutex_);
    total_.store(0, relaxed);
    done_.store(0);
    canceled.exchange(false);
    value.exchange(0.0);
    offset_.store(0.0, relaxed);
    accumulated_.store(0.0, relaxed);
    share_.store(1.0, relaxed);
    scale_.store(1.0, relaxed);
    levels_.clear();
}

void ProgressData::setTotal(int32_t n)
{
    // The value does not move here; it changes with the next step().
    QMutexLocker lock(&mutex_);
    total_.store(n, relaxed);
    done_.store(0);
}

void ProgressData::step()
{
    step(1);
}

void ProgressData::step(int n)
{
    done_.fetch_add(n);
    publish();
}

// Takes no mutex, so stepping threads never wait for each other here. With accumulated 0.5, share
// 0.25, scale 1 and offset 0, a half-done loop gives 0.625.
void ProgressData::publish()
{
    const int32_t total = total_.load(relaxed);
    if (flat_) {
        value.store(total > 0 ? double(done_.load()) / total : 0.0);
        return;
    }
    const auto current = [&] {
        const double f = total > 0 ? double(done_.load()) / total : 0.0;
        return std::min(1.0, accumulated_.load(relaxed) + share_.load(relaxed) * f) * scale_.load(relaxed)
            + offset_.load(relaxed);
    };
    // A failed swap means another step published meanwhile, possibly from an older count:
    // retry with the count read after that publication, so that the last step of a loop
    // always leaves its own count behind, never a racing step's earlier one.
    double old = value.load();
    while (!value.compare_exchange_weak(old, current())) {
    }
}

// Adds the finished part of the running stage to accumulated_ and leaves done_ alone, so callers
// zero it to avoid counting the same steps twice.
void ProgressData::bankRunningStage()
{
    const int32_t done = done_.load();
    const int32_t total = total_.load(relaxed);
    if (done > 0 && total > 0)
        accumulated_.store(accumulated_.load(relaxed) + std::min(1.0, double(done) / total) * share_.load(relaxed),
                           relaxed);
}

void ProgressData::nextStage(double x)
{
    if (flat_)
        return;
    QMutexLocker lock(&mutex_);
    if (done_.load() > 0 && total_.load(relaxed) > 0) {
        bankRunningStage();
        done_.store(0);
    }
    const double accumulated = accumulated_.load(relaxed);
    // The share is cut to what the level has left: with 0.75 accumulated, a request for 0.5
    // becomes 0.25.
    share_.store(x + accumulated > 1.0 ? 1.0 - accumulated : x, relaxed);
}

void ProgressData::openLevel()
{
    QMutexLocker lock(&mutex_);
    bankRunningStage();
    levels_.push_back({total_.load(relaxed), offset_.load(relaxed), accumulated_.load(relaxed),
                       share_.load(relaxed), scale_.load(relaxed), busy.load()});
    // The sub-level fills only its parent's share: at scale 1, share 0.5 and value 0.25, it runs
    // from 0.25 to 0.75.
    scale_.store(share_.load(relaxed) * scale_.load(relaxed), relaxed);
    done_.store(0);
    // The sub-level starts where the display stands, not at a computed position.
    offset_.store(value.load(), relaxed);
    accumulated_.store(0.0, relaxed);
    share_.store(1.0, relaxed);
}

void ProgressData::closeLevel()
{
    QMutexLocker lock(&mutex_);
    if (levels_.empty())
        return;
    const Level r = levels_.back();
    levels_.pop_back();
    done_.store(0);
    total_.store(r.total, relaxed);
    offset_.store(r.offset, relaxed);
    share_.store(r.share, relaxed);
    scale_.store(r.scale, relaxed);
    busy.store(r.busy);
    // The spanned stage counts as finished; a stage that spanned its whole level returns
    // the level to its start so that the same record can run again.
    const double finished = r.accumulated + r.share;
    accumulated_.store(r.share == 1.0 && finished == 1.0 ? 0.0 : finished, relaxed);
}

void ProgressData::cancel()
{
    // A hook fires once in its lifetime, whether from here or from its constructor; called_
    // records that.
    const std::lock_guard lock(hookMutex_);
    canceled.exchange(true);
    for (CancelHook* hook : hooks_) {
        if (!std::exchange(hook->called_, true))
            hook->onCancel_();
    }
}

CancelHook::CancelHook(ProgressData* record, std::function<void()> onCancel)
    : record_(record)
    , onCancel_(std::move(onCancel))
{
    if (!record_)
        return;
    // Registering and testing the flag under one lock means a concurrent cancel() is not missed;
    // on an already canceled record the callback runs right here.
    const std::lock_guard lock(record_->hookMutex_);
    record_->hooks_.push_back(this);
    if (record_->isCanceled()) {
        called_ = true;
        onCancel_();
    }
}

CancelHook::~CancelHook()
{
    if (!record_)
        return;
    // Waits for a cancel() running on another thread, so its callback finishes before the hook
    // goes away.
    const std::lock_guard lock(record_->hookMutex_);
    std::erase(record_->hooks_, this);
}

int ProgressData::displayPosition() const
{
    return displayMin.load() + int(std::lround(displaySpan.load() * value.load()));
}

} // namespace Vemra::DataStorage

ProgressStage::ProgressStage(Vemra::DataStorage::ProgressData* record)
    : record_(record && !record->isFlat() ? record : nullptr)
{
    if (record_)
        record_->openLevel();
}

ProgressStage::~ProgressStage()
{
    if (record_)
        record_->closeLevel();
}

void StageWeights::add(const QString& name, double weight)
{
    const double w = std::fabs(weight);
    weights_[name] = w;
    total_ += w;
}

double StageWeights::fraction(const QString& name) const
{
    const auto it = weights_.find(name);
    if (it == weights_.end())
        return 0.0;
    // Weights 1 and 3 give 0.25 and 0.75; if all weights are zero the divisor 1 avoids dividing by
    // zero.
    return it->second / (total_ == 0.0 ? 1.0 : total_);
}
