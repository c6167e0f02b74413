#pragma once
// How planes and pyramids hold a colour profile.
//
// The store never looks inside a profile: it keeps one counted reference, passes it on and
// compares profiles by object identity only. The colour engine's profile class derives
// from `Vemra::RefCounted<Vemra::MultiThreadedLocks>`, so a pointer to a profile converts
// to this reference directly. The alias is the one place that names the profile type;
// when the colour engine's profile class is available here it becomes
// `RefPtr<Vemra::CMM::cProfile>` and the colour-managed copies can read it.

#include "datastorage/RefCounted.h"

namespace Vemra::DataStorage {

using ProfileRef = RefPtr<RefCounted<MultiThreadedLocks>>;

} // namespace Vemra::DataStorage
