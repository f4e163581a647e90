#pragma once
// What the camera and the locator gather for an unlock: the photo burst kept as the unlock's files, the first
// photo for the check-in watch, the location fix, the clip after the burst and the clips and photos of later
// openings, the hand-over of waiting files to the vault, and the start's sweep of what a stop left unnamed.
//
// The store owns one and outlives it. It holds the collaborators the capture uses and the handles of the tasks
// it starts; the unlocks and the published clip states stay on the store, which it changes through the store
// reference it is given. When a burst of the unlock in hand ends it calls `heldForProof`, which starts the
// store's alert wait. Its tasks capture the store weakly and, once they have it again, reach this object,
// which the store keeps alive. Main actor.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Kestrane/alerts/AlertWatching.h"
#include "Kestrane/capture/CameraCapturing.h"
#include "Kestrane/capture/ClipRecording.h"
#include "Kestrane/capture/ClipState.h"
#include "Kestrane/capture/ExtrasChoice.h"
#include "Kestrane/capture/Locating.h"
#include "Kestrane/core/PhotoVault.h"
#include "Kestrane/core/UnlockEvent.h"
#include "Kestrane/vault/VaultUploading.h"
#include "platform/foundation/UUID.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"

namespace testsupport {
struct KestraneStoreProbe;
}

namespace vestagon {

class KestraneStore;

class UnlockCapture {
public:
    /// The collaborators the capture reaches; the optional ones off switch their part off.
    struct Parts {
        std::shared_ptr<PhotoVault> vault;
        std::shared_ptr<CameraCapturing> camera;
        std::shared_ptr<ClipRecording> clips;       // optional
        std::shared_ptr<Locating> locator;          // optional
        std::shared_ptr<AlertWatching> alertWatch;  // optional
        std::shared_ptr<VaultUploading> uploads;    // optional
        std::function<bool()> cameraAllowed;
        std::function<platform::Date()> now;
        std::function<ExtrasChoice()> extras;
    };

    /// The store's published values the capture changes; they outlive it.
    struct Values {
        platform::Published<std::map<platform::UUID, ClipState>>& clipStates;
        platform::Published<std::set<platform::UUID>>& clipsWithSound;
    };

    /// `store` must outlive the capture.
    UnlockCapture(KestraneStore& store, Values values, Parts parts,
                  std::function<void(const platform::UUID&)> heldForProof);

    // ---- Starting --------------------------------------------------------------------------------------
    /// A new unlock: its clip state from the extras chosen now, the location fix, then the photo burst.
    void begin(const platform::UUID& id, platform::Date date, std::uint64_t uptimeNs);
    /// A photo of a later opening of `id`, and after it a clip, unless a burst runs or ten are kept.
    void beginOpening(const platform::UUID& id, platform::Date at);
    /// Ends the running burst (the guard turns off).
    void cancelBurst();
    /// Ends the clip, the fix and the opening photo of `id` still under way.
    void cancel(const platform::UUID& id);

    // ---- What is under way -----------------------------------------------------------------------------
    bool bursting() const { return static_cast<bool>(captureTask_); }
    bool fixing(const platform::UUID& id) const { return locationTasks_.count(id) != 0; }
    bool openingUnderWay(const platform::UUID& id) const { return openingCaptures_.count(id) != 0; }
    /// A burst, a clip or an opening photo runs.
    bool underWay() const { return bursting() || !clipTasks_.empty() || !openingCaptures_.empty(); }
    /// The unlocks whose files are still being written, which no record may name yet.
    std::unordered_set<platform::UUID> unlocksStillWriting() const;

    // ---- The roads -------------------------------------------------------------------------------------
    static std::optional<UnlockEvent::PhotoProblem> photoProblem(const std::vector<platform::Data>& photos,
                                                                 bool cameraMayBeUsed, std::size_t files);
    void queueVaultPhotos(const platform::UUID& id);
    void startOpeningClip(const platform::UUID& id, ExtrasChoice choice);

    // ---- What a stop left ------------------------------------------------------------------------------
    /// The start's sweep of the photos folder, over the unlocks just restored: a photo or clip that a stop left
    /// before its unlock named it joins its unlock, when that is listed and has no such file yet; any other file
    /// of the unlocks' forms that no unlock names (a clip's temporary, a file of an unlock not listed) is
    /// removed. Nothing goes unless state.json read whole: the unlocks it could not read name files too.
    void settleUnnamedFiles();

private:
    friend struct ::testsupport::KestraneStoreProbe;  // the tests stage and watch the task handles

    enum class ClipOutcome { started, notKept, saved };

    platform::Async<void> captureUnlock(std::uint64_t uptimeNs, platform::UUID id, platform::Date date,
                                        ExtrasChoice choice);
    void photoArrived(const platform::Data& photo, const platform::UUID& id, platform::Date date,
                      std::uint64_t uptimeNs);
    void attachLocation(const std::optional<UnlockLocation>& location, const platform::UUID& id);
    void keepOpeningPhotos(const platform::UUID& id, platform::Date at, const std::vector<platform::Data>& photos,
                           ExtrasChoice choice);
    void startClip(const platform::UUID& id, bool sound, const std::optional<std::string>& fileName, bool opening);
    void advanceClipState(ClipOutcome outcome, const platform::UUID& id, const std::string& fileName = {});
    void attachClip(const std::string& fileName, const platform::UUID& id, platform::Date date, bool opening);
    /// Makes `name`, found unnamed in the photos folder, a file of `e`; false when `e` can't take it.
    static bool adoptFile(UnlockEvent& e, const std::string& name);
    void setClipState(const platform::UUID& id, std::optional<ClipState> state);
    void setWithSound(const platform::UUID& id, bool sound);
    /// Changes the listed unlock with that id in place; false when it is not listed.
    bool changeEvent(const platform::UUID& id, const std::function<void(UnlockEvent&)>& change);
    void save();

    KestraneStore& store_;
    const Values values_;
    const Parts parts_;
    std::function<void(const platform::UUID&)> heldForProof_;

    platform::Task<void> captureTask_;
    /// Unlocks whose photo already went to the check-in watch.
    std::unordered_set<platform::UUID> heldAlertPhotos_;
    std::unordered_map<platform::UUID, platform::Task<void>> clipTasks_;
    std::unordered_map<platform::UUID, platform::Task<void>> locationTasks_;
    std::unordered_map<platform::UUID, platform::Task<void>> openingCaptures_;
};

}  // namespace vestagon
