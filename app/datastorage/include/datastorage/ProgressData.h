#pragma once
// The progress record of one job: nested weighted stages, one published fraction and a
// cancel flag.
//
// Workers count units into it from any number of threads; the GUI polls `value`. An
// operation that is one stage of a larger job opens a `ProgressStage`, which makes the
// running stage's share of the outer level its own level 0..1, so every operation counts
// from 0 to its own total without knowing where it sits.
//
// Calling order inside an operation: open a ProgressStage; per phase nextStage(share);
// before a counted loop setTotal(units); per unit step() and stop when `canceled` is set.
// A null ProgressData* means no progress and no cancellation: ProgressStage accepts it.
//
// Threads: step() is lock-free (one atomic increment, relaxed loads of the stage fields,
// a compare-and-swap of `value`, retried with a fresh count when another step published
// meanwhile, so the last step's count is the one that stays). Stage changes (setTotal, nextStage, reset, ProgressStage) take one recursive
// mutex and happen between counted loops. Every field is atomic, so pollers and workers
// never race with stage changes.

#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class ProgressStage;

namespace Vemra::DataStorage {

class CancelHook;

class BaseProgressData {
public:
    BaseProgressData(const BaseProgressData&) = delete;
    BaseProgressData& operator=(const BaseProgressData&) = delete;

    // Add 1 or n units to the running stage.
    virtual void step();
    virtual void step(int n);
    virtual ~BaseProgressData();

    int32_t total() const { return total_.load(std::memory_order_relaxed); }
    int32_t done() const { return done_.load(); }

protected:
    BaseProgressData() = default;

    std::atomic<int32_t> total_{0}; // written under mutex_
    std::atomic<int32_t> done_{0};
    mutable QRecursiveMutex mutex_;
};

class ProgressData : public BaseProgressData {
public:
    // A flat record ignores stages and publishes done / total; the system uses nested ones.
    explicit ProgressData(bool flat = false);
    ~ProgressData() override;

    // Clears everything for a new run except busy and the display range.
    void reset();
    // Starts counting a loop of n units.
    void setTotal(int32_t n);
    void step() override;
    void step(int n) override;
    // Closes the running stage of the current level and starts one spanning x of it (cut to
    // what the level has left). Publishes nothing.
    void nextStage(double x);
    // Asks the job to stop; any thread. Calls the record's cancel hooks (CancelHook) on this
    // thread before it returns.
    void cancel();
    bool isCanceled() const { return canceled.load(); }
    // displayMin + displaySpan x value, rounded half away from zero.
    int displayPosition() const;
    bool isFlat() const { return flat_; }

    std::atomic<bool> canceled{false};
    // The published progress, normally 0..1; the only number pollers read.
    std::atomic<double> value{0.0};
    // Written by whoever shows the record (a progress bar, the window-less run); never read here.
    std::atomic<int32_t> displayMin{0};
    std::atomic<int32_t> displaySpan{100};
    // While set, a widget shows an indeterminate bar.
    std::atomic<bool> busy{false};

private:
    friend class ::ProgressStage;
    friend class CancelHook;

    struct Level {
        int32_t total;
        double offset, accumulated, share, scale;
        bool busy;
    };

    void publish();
    // Banks the counted part of the running stage into accumulated; under mutex_.
    void bankRunningStage();
    void openLevel();
    void closeLevel();

    // Stage fields: written under mutex_, read by step() without it.
    std::atomic<double> offset_{0.0};
    std::atomic<double> accumulated_{0.0};
    std::atomic<double> share_{1.0};
    std::atomic<double> scale_{1.0};
    std::vector<Level> levels_;
    const bool flat_;
    // Orders cancel against hooks coming and going: a hook is called by the cancel that
    // finds it registered, or by its own registration when the record is already cancelled,
    // and never after its end.
    std::mutex hookMutex_;
    std::vector<CancelHook*> hooks_;
};

// While it lives, cancelling the record also calls onCancel, once, on the cancelling thread; a
// record already cancelled calls it at once, on the registering thread. For work that a flag
// polled between units cannot stop soon enough (a network run in progress). onCancel must not
// wait for the job's thread, nor cancel or hook the record again. A null record: no-op.
class CancelHook {
public:
    CancelHook(ProgressData* record, std::function<void()> onCancel);
    ~CancelHook();
    CancelHook(const CancelHook&) = delete;
    CancelHook& operator=(const CancelHook&) = delete;

private:
    friend class ProgressData;

    ProgressData* record_;
    std::function<void()> onCancel_;
    bool called_ = false;
};

} // namespace Vemra::DataStorage

// Scope guard of one nested level: opens it on construction, closes it on destruction (also
// when an exception leaves the operation). A null record makes both no-ops.
class ProgressStage {
public:
    explicit ProgressStage(Vemra::DataStorage::ProgressData* record);
    ~ProgressStage();
    ProgressStage(const ProgressStage&) = delete;
    ProgressStage& operator=(const ProgressStage&) = delete;

private:
    Vemra::DataStorage::ProgressData* record_;
};

// Named stage weights; fraction(name) is a share for ProgressData::nextStage.
// Plain value, one thread.
class StageWeights {
public:
    // Stores |weight| under name (replacing an earlier one) and adds it to the total, so a
    // name entered twice counts both weights in the total.
    void add(const QString& name, double weight);
    // The weight over the total (a zero total counts as 1); 0 for an unknown name.
    double fraction(const QString& name) const;

private:
    std::map<QString, double> weights_;
    double total_ = 0.0;
};
