/*
 * Hands out colour transforms and reuses them while the same profiles, formats and options are
 * asked for. GetXForm turns its options into a full key, looks for an equal entry and otherwise
 * builds, stores and returns a new transform. CleanupLocked trims the list by idle time and by
 * size, and ProfileChanged rebuilds or drops the entries that use a replaced profile and then
 * signals each change. The entries and the defaults are shared state, guarded by the one mutex
 * from ManagersLock.
 */
#include "cmm/TransformCache.h"

#include "kernel/SettingsGroup.h"

#include <algorithm>
#include <utility>

namespace Vemra::DataStorage {

using CMM::cProfile;
using CMM::cXForm;

// The mutex is recursive, so a thread that already holds it can still call a locking method such
// as DefaultIntent without blocking itself. As a local static it is constructed on first use,
// which C++ makes thread-safe.
std::recursive_mutex& ManagersLock()
{
    static std::recursive_mutex lock;
    return lock;
}

namespace {

// These bits record which key fields were filled from the defaults. They take part in the
// comparison in GetXForm: with a default intent of 0, a request with intent -1 and one with intent
// 0 get separate entries although their numbers agree.
constexpr int kIntentFromDefault = 0x1;
constexpr int kFlagsFromDefault = 0x2;
constexpr int kProofFromDefault = 0x4;
constexpr int kProofIntentFromDefault = 0x8;

// Each mask covers a pair of alternatives. LoadSettings clears the whole pair before setting one
// of them, so a new setting replaces the old choice and is not added to it.
constexpr int kBlackPreservationFlags = CMM::kPreserveBlack | CMM::kPreserveBlackPlane;
constexpr int kPrecalculationFlags = CMM::kNoPrecalculation | CMM::kHighResolution;

bool Compatible(const cProfile& a, const cProfile& b)
{
    return a.colorSpace == b.colorSpace && a.deviceClass == b.deviceClass;
}

} // namespace

// An empty clock falls back to the steady clock, which does not jump when the system time is
// changed; idle times and the order of last use depend on that.
cManagerCMM_XForm::cManagerCMM_XForm(Clock clock, QObject* parent)
    : QObject(parent), clock(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now))
{
}

cManagerCMM_XForm::~cManagerCMM_XForm() = default;

// Needs a key whose profiles are set: index 0 is the input and index 1 the output. The raw
// pointers passed on stay valid because the entry holds its profiles during the call.
cXForm::ptr_t cManagerCMM_XForm::BuildTransform(const XFormCacheEntry& entry)
{
    cXForm::ptr_t transform(new cXForm);
    CMM::sXFormOptions options;
    options.flags = entry.flags;
    options.proofProfile = entry.proofProfile.get();
    options.proofIntent = entry.proofIntent;
    CMM::CreateTransform(*transform, entry.profiles[0].get(), entry.inputCode, entry.profiles[1].get(),
                         entry.outputCode, entry.intent, options);
    // An invalid transform becomes a null pointer. GetXForm stores that null like any result, so a
    // failing combination is not built again on each request while its entry lasts.
    if (!transform->IsValid())
        return {};
    return transform;
}

cXForm::ptr_t cManagerCMM_XForm::GetXForm(const cProfile::ptr_t& input, uint32_t inputCode,
                                          const cProfile::ptr_t& output, uint32_t outputCode,
                                          const XFormOptions& options)
{
    if (!input || !output)
        return {};
    std::lock_guard lock(ManagersLock());

    XFormCacheEntry key;
    key.profiles = {input, output};
    key.inputCode = inputCode;
    key.outputCode = outputCode;
    // The value -1 asks for the default. The resolved number is stored in the key, so after
    // LoadSettings changes a default, later requests no longer match the entries made with the old
    // one.
    if (options.intent == -1) {
        key.intent = defaultIntent;
        key.defaultsMask |= kIntentFromDefault;
    } else {
        key.intent = options.intent;
    }
    if (options.flags == -1) {
        key.flags = defaultFlags;
        key.defaultsMask |= kFlagsFromDefault;
    } else {
        key.flags = options.flags;
    }
    // A null proof profile means the default one, which may itself be null; the bit is set in both
    // cases.
    if (!options.proofProfile) {
        key.proofProfile = defaultProofProfile;
        key.defaultsMask |= kProofFromDefault;
    } else {
        key.proofProfile = options.proofProfile;
    }
    if (options.proofIntent == -1) {
        key.proofIntent = defaultProofIntent;
        key.defaultsMask |= kProofIntentFromDefault;
    } else {
        key.proofIntent = options.proofIntent;
    }

    for (XFormCacheEntry& entry : entries) {
        if (entry.inputCode == key.inputCode && entry.outputCode == key.outputCode && entry.intent == key.intent
            && entry.flags == key.flags && entry.proofProfile == key.proofProfile
            && entry.proofIntent == key.proofIntent && entry.defaultsMask == key.defaultsMask
            && entry.profiles == key.profiles) {
            entry.lastUse = clock();
            return entry.transform;
        }
    }

    // The build runs with the lock held, so two threads asking for the same new key cannot both
    // build it; the second waits and then finds the entry.
    key.transform = BuildTransform(key);
    if (entries.size() > kCleanupThreshold)
        CleanupLocked();
    // Stamped after the build, so a slow build does not count as idle time.
    key.lastUse = clock();
    entries.push_back(std::move(key));
    // The bound holds after the append too: the oldest entry makes room.
    if (entries.size() > kMaxEntries)
        CleanupLocked();
    // The new entry is still the last one: it carries the latest time stamp, ties keep list order
    // in the stable sort, and removal preserves the order of what remains.
    return entries.back().transform;
}

// A missing key leaves its default as it was. Entries already in the list are not touched.
void cManagerCMM_XForm::LoadSettings(const SettingsGroupRO& profiles)
{
    const SettingsGroupRO group(profiles, QStringLiteral("XFrom"));
    std::lock_guard lock(ManagersLock());
    if (group.contains(QStringLiteral("Intent"))) {
        // The position in this array is the intent number, so "icSaturation" gives 2. An unknown
        // text matches nothing and keeps the previous default.
        static const QString names[] = {QStringLiteral("icPerceptual"), QStringLiteral("icRelativeColorimetric"),
                                        QStringLiteral("icSaturation"), QStringLiteral("icAbsoluteColorimetric")};
        const QString text = group.value(QStringLiteral("Intent")).toString();
        for (int intent = 0; intent < 4; ++intent) {
            if (text == names[intent])
                defaultIntent = intent;
        }
    }
    if (group.contains(QStringLiteral("UseBBC"))) {
        if (group.value(QStringLiteral("UseBBC")).toBool())
            defaultFlags |= CMM::kBlackPointCompensation;
        else
            defaultFlags &= ~CMM::kBlackPointCompensation;
    }
    if (group.contains(QStringLiteral("PreserveBlack"))) {
        // Text that is not a number converts to 0. A value other than the two accepted ones leaves
        // both bits cleared.
        const unsigned value = group.value(QStringLiteral("PreserveBlack")).toUInt();
        defaultFlags &= ~kBlackPreservationFlags;
        if (value == unsigned(CMM::kPreserveBlack) || value == unsigned(CMM::kPreserveBlackPlane))
            defaultFlags |= int(value);
    }
    if (group.contains(QStringLiteral("Precalc"))) {
        const unsigned value = group.value(QStringLiteral("Precalc")).toUInt();
        defaultFlags &= ~kPrecalculationFlags;
        if (value == unsigned(CMM::kNoPrecalculation) || value == unsigned(CMM::kHighResolution))
            defaultFlags |= int(value);
    }
}

// The getters lock because LoadSettings may change the values on another thread; the result is
// copied before the lock is released.
int cManagerCMM_XForm::DefaultIntent() const
{
    std::lock_guard lock(ManagersLock());
    return defaultIntent;
}

int cManagerCMM_XForm::DefaultFlags() const
{
    std::lock_guard lock(ManagersLock());
    return defaultFlags;
}

cProfile::ptr_t cManagerCMM_XForm::DefaultProofProfile() const
{
    std::lock_guard lock(ManagersLock());
    return defaultProofProfile;
}

int cManagerCMM_XForm::DefaultProofIntent() const
{
    std::lock_guard lock(ManagersLock());
    return defaultProofIntent;
}

std::size_t cManagerCMM_XForm::EntryCount() const
{
    std::lock_guard lock(ManagersLock());
    return entries.size();
}

void cManagerCMM_XForm::Cleanup()
{
    std::lock_guard lock(ManagersLock());
    CleanupLocked();
}

// The caller must hold the lock. The first pass removes idle entries and may leave the list too
// long, so the second enforces the size limit regardless of use; a caller that still holds a
// dropped transform keeps it through its own reference.
void cManagerCMM_XForm::CleanupLocked()
{
    if (entries.size() > kCleanupThreshold) {
        const TimePoint now = clock();
        // A count of 1 is the cache's own reference: nobody converts with the transform.
        const auto idle = [&](const XFormCacheEntry& e) {
            return (!e.transform || e.transform->useCount() < 2) && now - e.lastUse > kIdleLimit;
        };
        entries.erase(std::remove_if(entries.begin(), entries.end(), idle), entries.end());
    }
    if (entries.size() > kMaxEntries) {
        // Sorting indices leaves the entries in place. With a limit of 3 and last uses 5, 1, 4, 2,
        // 3 the order is 1, 3, 4, 2, 0, so the entries at 1 and 3 are dropped.
        std::vector<std::size_t> order(entries.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return entries[a].lastUse < entries[b].lastUse; });
        std::vector<bool> drop(entries.size(), false);
        for (std::size_t i = 0; i < entries.size() - kMaxEntries; ++i)
            drop[order[i]] = true;
        std::size_t index = 0;
        // The counter pairs each visited element with its flag, which works because the elements
        // are visited once each, from front to back.
        entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const XFormCacheEntry&) { return drop[index++]; }),
                      entries.end());
    }
}

void cManagerCMM_XForm::ProfileChanged(const cProfile::ptr_t& rNewProfile, const cProfile::ptr_t& rOldProfile)
{
    if (!rNewProfile || !rOldProfile || rNewProfile == rOldProfile)
        return;
    // Changes are collected under the lock and signalled after it is released, so a directly
    // connected slot does not run inside this locked section. The pairs also keep the old
    // transforms alive until the signals are out.
    std::vector<std::pair<cXForm::ptr_t, cXForm::ptr_t>> changes;
    {
        std::lock_guard lock(ManagersLock());
        const bool compatible = Compatible(*rNewProfile, *rOldProfile);
        std::vector<XFormCacheEntry> kept;
        kept.reserve(entries.size());
        for (XFormCacheEntry& entry : entries) {
            const bool inList = std::find(entry.profiles.begin(), entry.profiles.end(), rOldProfile)
                                != entry.profiles.end();
            const bool isProof = entry.proofProfile == rOldProfile;
            if (!inList && !isProof) {
                kept.push_back(std::move(entry));
                continue;
            }
            cXForm::ptr_t before = entry.transform;
            // A profile with another colour space or device class no longer fits the stored format
            // codes, so the entry goes and listeners receive null as the replacement.
            if (!compatible) {
                changes.emplace_back(cXForm::ptr_t(), before);
                continue;
            }
            // A new object, never the old one rebuilt: other threads may be converting with it.
            std::replace(entry.profiles.begin(), entry.profiles.end(), rOldProfile, rNewProfile);
            if (isProof)
                entry.proofProfile = rNewProfile;
            // The rebuild can fail. Then the entry stays with a null transform and the signal
            // carries null too.
            entry.transform = BuildTransform(entry);
            changes.emplace_back(entry.transform, before);
            kept.push_back(std::move(entry));
        }
        entries.swap(kept);
        CleanupLocked();
    }
    for (const auto& [after, before] : changes)
        emit XFormChanged(after, before);
}

} // namespace Vemra::DataStorage
