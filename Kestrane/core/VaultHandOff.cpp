// The hand-off of an unlock's photos and clips to the web vault: one upload per file with the facts sealed
// beside it, the state of each file, and sealing again when the vault's keys changed.
#include "Kestrane/core/VaultHandOff.h"

#include <algorithm>

#include "Kestrane/account/AlertFields.h"
#include "Kestrane/alerts/AlertSenderResult.h"
#include "Kestrane/core/KestraneStore.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/After.h"

namespace vestagon {

using platform::UUID;

namespace {

bool endsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A file is sealed again at most this often per run after the vault's keys changed.
constexpr int maxReseals = 2;

const platform::Logger& log() {
    static const platform::Logger logger("vault");
    return logger;
}

}  // namespace

VaultHandOff::VaultHandOff(KestraneStore& store, Parts parts) : store_(store), parts_(std::move(parts)) {}

void VaultHandOff::upload(std::size_t eventIndex, const std::vector<std::size_t>& positions) {
    if (!parts_.uploads || eventIndex >= store_.events.get().size()) return;
    UnlockEvent e = store_.events.get()[eventIndex];
    std::optional<UnlockEvent::Trigger> opening = e.trigger;
    if (!opening && !e.alsoOpened.empty()) opening = e.alsoOpened.front();
    std::vector<WebVaultUpload> batch;
    for (std::size_t k : positions) {
        if (k >= e.vaultPhotos.size()) continue;
        UnlockEvent::VaultPhoto& entry = e.vaultPhotos[k];
        auto path = parts_.vault->fileURL(e.id, entry.file);
        const bool clip = (e.videoFile && entry.file == *e.videoFile) || endsWith(entry.file, ".mp4");
        // A clip is read by the uploads, off this thread, straight into the blob it is sealed in.
        platform::FileRead read = !path  ? platform::FileRead{}
                                  : clip ? platform::FileRead{platform::Data{}, {}}
                                         : platform::readFile(*path);
        if (!read.ok()) {
            entry.state = UnlockEvent::VaultPhoto::State::rejected;
            continue;
        }
        VaultCrypto::Meta meta;
        meta.takenAt = entry.takenAt;
        meta.index = static_cast<std::int64_t>(k);
        switch (entry.kind) {
            case UnlockEvent::VaultPhoto::Kind::wrongPassword: meta.kind = "wrong-password"; break;
            case UnlockEvent::VaultPhoto::Kind::wrongPIN: meta.kind = "wrong-pin"; break;
            case UnlockEvent::VaultPhoto::Kind::unlock:
                meta.kind = opening ? opening->kind : "unlock";
                if (opening && watchHitKinds().count(opening->kind)) meta.target = cleanAlertField(opening->name);
                break;
        }
        meta.wrongPINs = e.wrongPINs;
        meta.device = "Mac";
        meta.timeZone = parts_.timeZone();
        meta.deviceName = parts_.deviceName();
        if (clip) meta.mime = "video/mp4";
        if (e.location) {
            meta.lat = e.location->lat;
            meta.lon = e.location->lon;
            meta.place = cleanPlaceText(e.location->place);
        }
        batch.push_back(WebVaultUpload{e.id, static_cast<std::int64_t>(k), entry.id, std::move(*read.data), meta,
                                       clip ? *path : std::filesystem::path()});
        uploading_.insert(WebVaultPhotoKey{e.id, static_cast<std::int64_t>(k)});
    }
    e.vault = e.photosVaultState();
    (void)store_.updateEvent(e.id, [&](UnlockEvent& listed) { listed = e; });
    lastBatch_ = parts_.uploads->upload(std::move(batch));
}

platform::Async<void> VaultHandOff::resendQueued(std::shared_ptr<VaultUploading> client, std::vector<UUID> ids) {
    // The store, and with it this hand-off, stays until the batches are handed over.
    auto keep = store_.shared_from_this();
    auto underWay = co_await client->uploadsUnderWay();
    for (const UUID& id : ids) {
        auto index = store_.indexOf(id);
        if (!index || store_.events.get()[*index].vault != UnlockEvent::VaultState::queued) continue;
        const UnlockEvent& e = store_.events.get()[*index];
        std::vector<std::size_t> positions;
        for (std::size_t k = 0; k < e.vaultPhotos.size(); ++k) {
            auto state = e.vaultPhotos[k].state;
            WebVaultPhotoKey key{id, static_cast<std::int64_t>(k)};
            if ((state == UnlockEvent::VaultPhoto::State::waiting || state == UnlockEvent::VaultPhoto::State::queued) &&
                underWay.count(key) == 0 && uploading_.count(key) == 0)
                positions.push_back(k);
        }
        if (positions.empty()) continue;
        store_.updateEvent(id, [&](UnlockEvent& ev) {
            for (std::size_t k : positions) ev.vaultPhotos[k].state = UnlockEvent::VaultPhoto::State::queued;
        });
        upload(*index, positions);
    }
    store_.save(store_.armed.get());
}

void VaultHandOff::result(const WebVaultPhotoKey& key, WebVaultResult result) {
    uploading_.erase(key);
    auto index = store_.indexOf(key.event);
    if (!index || key.index < 0 ||
        static_cast<std::size_t>(key.index) >= store_.events.get()[*index].vaultPhotos.size())
        return;
    auto k = static_cast<std::size_t>(key.index);
    switch (result) {
        case WebVaultResult::saved:
        case WebVaultResult::rejected:
            if (result == WebVaultResult::saved) failedRounds_ = 0;
            store_.updateEvent(key.event, [&](UnlockEvent& e) {
                e.vaultPhotos[k].state = result == WebVaultResult::saved ? UnlockEvent::VaultPhoto::State::saved
                                                                         : UnlockEvent::VaultPhoto::State::rejected;
                e.vault = e.photosVaultState();
            });
            store_.save(store_.armed.get());
            return;
        case WebVaultResult::retryLater: retryLater(); return;
        case WebVaultResult::keysChanged: {
            int n = ++reseals_[key];
            if (n <= maxReseals && parts_.uploads && parts_.uploads->shouldUpload()) upload(*index, {k});
            return;
        }
    }
}

void VaultHandOff::retryLater() {
    if (retrySet_ || !parts_.uploads) return;
    const double wait = std::min(longestRetry, firstRetry * static_cast<double>(1 << std::min(failedRounds_, 10)));
    ++failedRounds_;
    retrySet_ = true;
    log().notice("vault: failed uploads are handed over again in {} s", static_cast<long>(wait));
    retry_ = platform::after(wait, platform::weakly(store_.shared_from_this(), [this](KestraneStore&) {
                                 retrySet_ = false;
                                 resendAllQueued();
                             }));
}

void VaultHandOff::resendAllQueued() {
    std::vector<UUID> ids;
    for (const auto& e : store_.events.get())
        if (e.vault == UnlockEvent::VaultState::queued) ids.push_back(e.id);
    if (ids.empty() || !parts_.uploads || !parts_.uploads->shouldUpload()) return;
    platform::spawn([weak = store_.weak_from_this(), client = parts_.uploads, ids]() -> platform::Async<void> {
        auto self = weak.lock();
        if (!self) co_return;
        auto resend = self->resendQueuedUploads(client, ids);
        co_await resend;
    });
}

}  // namespace vestagon
