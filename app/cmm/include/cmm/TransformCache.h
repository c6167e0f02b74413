#pragma once
// The process-wide cache of colour transforms, owned by the profile manager
// (cmm/ProfileManager.h) and reached through cManagerCMM_Profile::XFormManager.
//
// A request names two profiles (by object, not by content), two pixel-format codes and the
// optional rendering intent, flags, proof profile and proof intent; the parts left out take
// the cache's defaults (intent 0, flags 4 = black-point compensation, no proofing, proof intent
// 3, changed only by LoadSettings from the settings group "Profiles/XFrom"). Equal requests get
// the same transform object; a request whose transform cannot be built gets null, now and on
// every repetition while its entry lives. Whether a part came from the defaults belongs to the
// request: intent -1 and intent 0 make two entries even when the default is 0.
//
// Transforms are immutable once handed out. When the profile manager gives a name a new
// profile (ProfileChanged), every entry that used the old profile object gets a NEW transform
// object built from the new profile, and XFormChanged(new, old) tells listeners; whoever holds
// the old object keeps converting with it undisturbed until it asks the cache again. An entry
// whose old profile cannot be replaced (another colour space or device class) leaves the cache
// and XFormChanged(null, old) is emitted.
//
// Size: with more than 25 entries, entries idle for more than ten minutes (on a monotonic
// clock) whose transform nobody else holds, and entries without a transform, are dropped. The
// cache never holds more than kMaxEntries: beyond that the least recently used entries go even
// when their transform is still held elsewhere (their holders keep their own references).
//
// Threading: every operation takes the managers' lock (ManagersLock, shared with the profile
// manager) and may be called from any thread; the transforms handed out are used without it.
// XFormChanged is emitted after the lock is released, so its handlers may call back into the
// cache or the profile manager from any thread. Failures: no exceptions except memory
// exhaustion; the reason a transform cannot be built is logged by the transform builder.

#include "cmm/Profile.h"
#include "cmm/XForm.h"

#include <QObject>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Vemra {
class SettingsGroupRO;
}

Q_DECLARE_METATYPE(Vemra::CMM::cProfile::ptr_t)
Q_DECLARE_METATYPE(Vemra::CMM::cXForm::ptr_t)

namespace Vemra::DataStorage {

// The one recursive mutex of the profile manager and the transform cache.
std::recursive_mutex& ManagersLock();

// The optional part of a transform request; -1 and null mean "the cache's default".
struct XFormOptions {
    int intent = -1;
    int flags = -1;
    CMM::cProfile::ptr_t proofProfile;
    int proofIntent = -1;
};

class cManagerCMM_XForm : public QObject {
    Q_OBJECT

public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // The time source of the idle ages; monotonic. Tests pass their own.
    using Clock = std::function<TimePoint()>;

    static constexpr std::size_t kCleanupThreshold = 25;
    static constexpr std::chrono::milliseconds kIdleLimit{600000};
    static constexpr std::size_t kMaxEntries = 256;

    // An empty cache with the built-in defaults; a null clock is steady_clock::now.
    explicit cManagerCMM_XForm(Clock clock = {}, QObject* parent = nullptr);
    ~cManagerCMM_XForm() override;

    // Neither profile may be null (a null profile gives null). Returns the shared transform
    // of the request, or null when no valid transform exists for it.
    CMM::cXForm::ptr_t GetXForm(const CMM::cProfile::ptr_t& input, uint32_t inputCode,
                                const CMM::cProfile::ptr_t& output, uint32_t outputCode,
                                const XFormOptions& options = {});

    // Reads the defaults from the sub-group "XFrom" of `profiles` (the settings group
    // "Profiles"); absent keys and unknown values leave a default as it is.
    void LoadSettings(const SettingsGroupRO& profiles);

    int DefaultIntent() const;
    int DefaultFlags() const;
    CMM::cProfile::ptr_t DefaultProofProfile() const;
    int DefaultProofIntent() const;
    std::size_t EntryCount() const;

public slots:
    // Drops idle entries as described above.
    void Cleanup();
    void ProfileChanged(const Vemra::CMM::cProfile::ptr_t& rNewProfile,
                        const Vemra::CMM::cProfile::ptr_t& rOldProfile);

signals:
    void XFormChanged(const Vemra::CMM::cXForm::ptr_t& rNewXForm, const Vemra::CMM::cXForm::ptr_t& rOldXForm);

private:
    struct XFormCacheEntry {
        CMM::cXForm::ptr_t transform;
        std::vector<CMM::cProfile::ptr_t> profiles;
        uint32_t inputCode = 0;
        uint32_t outputCode = 0;
        int intent = 0;
        int flags = 0;
        CMM::cProfile::ptr_t proofProfile;
        int proofIntent = 3;
        int defaultsMask = 0;
        TimePoint lastUse;
    };

    // What the transform builder returns for the entry's request; null when not valid.
    static CMM::cXForm::ptr_t BuildTransform(const XFormCacheEntry& entry);
    void CleanupLocked();

    Clock clock;
    int defaultIntent = 0;
    int defaultFlags = CMM::kBlackPointCompensation;
    CMM::cProfile::ptr_t defaultProofProfile;
    int defaultProofIntent = 3;
    std::vector<XFormCacheEntry> entries;
};

} // namespace Vemra::DataStorage
