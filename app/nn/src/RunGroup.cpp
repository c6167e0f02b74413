/*
 * Lets one cancel() stop the bindings of a group, at most one per owner, with a mutex ordering it
 * against their creation.
 */
#include "nn/RunGroup.h"

#include <algorithm>

namespace Vemra::NN {

RunGroup::~RunGroup() = default;

void RunGroup::cancel()
{
    const std::lock_guard lock(mutex_);
    // Only the first cancel stops the bindings.
    if (canceled_.exchange(true))
        return;
    for (auto& [owner, binding] : bindings_)
        binding->stop();
}

RunGroup::Binding& RunGroup::binding(const void* owner, const std::function<std::unique_ptr<Binding>()>& make)
{
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(bindings_.begin(), bindings_.end(), [&](const auto& b) { return b.first == owner; });
    if (found != bindings_.end())
        return *found->second;
    std::unique_ptr<Binding> made = make();
    // The loop in cancel() has already passed, so a late binding is stopped here.
    if (canceled_.load())
        made->stop();
    return *bindings_.emplace_back(owner, std::move(made)).second;
}

} // namespace Vemra::NN
