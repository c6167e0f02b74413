#pragma once
// The network runs of one job, stopped together.
//
// A job (one enlargement) hands its group to every run it makes. cancel() makes the group's runs
// in progress stop at the runtime's next check and fail, and its later runs fail at once, without
// touching the runs of any other group (a preview running beside a full run goes on). A run that
// failed because its group was cancelled answers runCanceledText, never the runtime's error, and
// logs no error.
//
// A framework keeps what it needs to stop a group's runs (the runtime's own run options) in the
// group as a binding, made on the group's first run with that framework and stopped by cancel.
//
// Threads: cancel and isCanceled from any thread, also while runs are in progress; runs of one
// group may overlap. The group must outlive its runs; it is destroyed after them, while the
// framework that made its bindings still exists (a group lives for one job).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace Vemra::NN {

// The error text of a run whose group was cancelled.
inline constexpr std::string_view runCanceledText = "Run cancelled";

class RunGroup {
public:
    // What one framework keeps for the group's runs.
    class Binding {
    public:
        virtual ~Binding() = default;
        // Makes the framework's runs of the group that are in progress stop, and those to come
        // fail. Called once, on the cancelling thread, with the group's lock held: it must not
        // wait for a run.
        virtual void stop() = 0;
    };

    RunGroup() = default;
    ~RunGroup();
    RunGroup(const RunGroup&) = delete;
    RunGroup& operator=(const RunGroup&) = delete;

    void cancel();
    bool isCanceled() const { return canceled_.load(); }

    // The binding `owner` (a framework) keeps in this group, made by `make` on its first use;
    // one made after cancel is stopped before it is returned.
    Binding& binding(const void* owner, const std::function<std::unique_ptr<Binding>()>& make);

private:
    // Guards the bindings and orders cancel against their making: a binding is either made
    // before cancel (and stopped by it) or after (and stopped at once).
    std::mutex mutex_;
    std::atomic<bool> canceled_{false};
    std::vector<std::pair<const void*, std::unique_ptr<Binding>>> bindings_;
};

} // namespace Vemra::NN
