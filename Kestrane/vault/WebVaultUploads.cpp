// The upload road: a batch's checks, each item prepared off the main actor (a photo shrunk, a clip read from its
// file; sealed, written to its blob file), started in the background session with its description, and at its
// completion (in this run or a later one) the blob removed and the outcome handed to the store.
#include <algorithm>
#include <filesystem>

#include "Kestrane/vault/UploadDescription.h"
#include "Kestrane/vault/VaultCrypto.h"
#include "Kestrane/vault/WebVault.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"

namespace vestagon {

namespace {

constexpr std::size_t maxClipBytes = 2'097'152;
constexpr std::size_t maxPhotoBlobBytes = 1'572'864;
constexpr std::size_t maxClipBlobBytes = 16'777'216;
constexpr double uploadTimeout = 60;
// An upload may take 60 s plus its size at 32 KiB/s (a 1.5 MB photo 106 s, a 16 MiB clip 572 s), 1,800 s at most.
constexpr double slowestLine = 32 * 1024;
constexpr double longestUpload = 1800;

const platform::Logger& log() {
    static const platform::Logger logger("vault");
    return logger;
}

// The shrunk photo is a new, small buffer: read where it lies and encrypted into a new blob.
std::optional<VaultCrypto::Sealed> sealPhoto(const WebVaultUpload& upload, std::span<const platform::Data> recipients,
                                             const PhotoShrinker::Encoder& encode) {
    auto shrunk = PhotoShrinker::shrinkJPEG(upload.jpeg, encode);
    if (!shrunk) return std::nullopt;
    return VaultCrypto::seal(*shrunk, upload.meta, recipients, upload.photoID, upload.eventID, VaultCrypto::Fixed{});
}

// A clip is read from its file straight to its place in the blob and encrypted there, so that it is copied once, on
// this worker. None when the file is past the clip bound (refused before its bytes are allocated) or unreadable.
std::optional<VaultCrypto::Sealed> sealClip(const WebVaultUpload& upload, std::span<const platform::Data> recipients) {
    VaultCrypto::InPlaceSeal sealing(upload.meta, recipients, upload.photoID, upload.eventID, VaultCrypto::Fixed{});
    platform::Buffer blob;
    if (auto read = sealing.readPhoto(upload.clipFile, maxClipBytes, blob); !read.ok()) {
        log().error("vault: a clip could not be read (errno {}); it is not sent", read.status.code);
        return std::nullopt;
    }
    return std::move(sealing).seal(std::move(blob));
}

}  // namespace

platform::Task<void> WebVault::upload(std::vector<Upload> uploads) {
    if (uploads.empty()) return {};
    auto self = shared_from_this();
    // A photo's bytes are moved, not copied, on their way to the worker that seals them; a clip goes by its file.
    return platform::spawn([self, uploads = std::move(uploads)]() mutable -> platform::Async<void> {
        auto batch = runBatch(self, std::move(uploads));
        co_await batch;
    });
}

platform::Async<void> WebVault::runBatch(std::shared_ptr<WebVault> self, std::vector<Upload> uploads) {
    auto& account = self->c_.account;
    if (!account || !account->canUseService()) co_return self->reportAll(uploads, Result::retryLater);
    auto token = account->token();
    if (!token) co_return self->reportAll(uploads, Result::retryLater);
    auto current = self->currentKeys();
    if (!current) {
        auto refresh = self->refreshKeys(false);
        (void)co_await refresh;  // what counts is whether keys are there now
        current = self->currentKeys();
        if (!current) co_return self->reportAll(uploads, Result::retryLater);
    }
    auto recipients = current->recipientKeys();
    if (recipients.empty()) co_return self->reportAll(uploads, Result::rejected);

    for (Upload& item : uploads) {
        const PhotoKey key{item.eventID, item.index};
        auto folder = self->c_.blobFolder ? self->c_.blobFolder() : std::nullopt;
        auto preparing = platform::onWorker([item = std::move(item), recipients, folder, encode = self->c_.encoder] {
            return prepareUpload(item, recipients, folder, encode);
        });
        Preparation prepared = co_await preparing;
        switch (prepared.outcome) {
            case Prepared::ready: self->startUpload(key, prepared, *token); break;
            case Prepared::unusable: self->deliver(key, Result::rejected); break;
            case Prepared::notWritten: self->deliver(key, Result::retryLater); break;
        }
    }
}

WebVault::Preparation WebVault::prepareUpload(const Upload& upload, const std::vector<platform::Data>& recipients,
                                              const std::optional<std::filesystem::path>& folder,
                                              const PhotoShrinker::Encoder& encode) {
    const bool clip = upload.meta.mime == "video/mp4";
    std::optional<VaultCrypto::Sealed> sealing;
    try {
        sealing = clip ? sealClip(upload, recipients) : sealPhoto(upload, recipients, encode);
    } catch (const std::exception&) {
        return {};
    }
    if (!sealing) return {};
    const VaultCrypto::Sealed& sealed = *sealing;
    if (sealed.blob.size() > (clip ? maxClipBlobBytes : maxPhotoBlobBytes)) return {};
    if (!folder) return {Prepared::notWritten, {}};
    auto file = *folder / UploadDescription::newBlobName();
    if (!platform::writeFileAtomically(file, sealed.blob).ok()) return {Prepared::notWritten, {}};
    return {Prepared::ready, file, sealed.blob.size()};
}

double WebVault::wholeTimeoutFor(std::size_t bytes) {
    return std::min(longestUpload, uploadTimeout + static_cast<double>(bytes) / slowestLine);
}

void WebVault::startUpload(const PhotoKey& key, const Preparation& prepared, const std::string& token) {
    platform::URLRequest request = vaultRequest("upload", token, uploadTimeout);
    request.wholeTimeoutInterval = wholeTimeoutFor(prepared.bytes);
    request.httpMethod = "POST";
    request.setValue("application/octet-stream", "Content-Type");
    auto task = session()->uploadTask(std::move(request), prepared.file);
    task->setTaskDescription(UploadDescription::write(key, prepared.file));
    task->resume();
}

void WebVault::urlSessionTaskDidComplete(platform::URLSession&, platform::URLSessionTask& task,
                                         const std::optional<platform::URLError>& error) {
    auto described = UploadDescription::read(task.taskDescription());
    if (!described) return;
    const auto& [key, file] = *described;
    auto folder = c_.blobFolder ? c_.blobFolder() : std::nullopt;
    if (folder && UploadDescription::isOwnBlob(file, *folder)) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    } else {
        log().error("vault: a finished upload named {} as its blob, which is no blob of ours; left alone",
                    platform::Private(file.string()));
    }
    int status = task.response() ? task.response()->statusCode : 0;
    // Each failure is said at error level: a guard left alone must show why its uploads wait. An answer cut
    // short after its head (a timeout while it trickled in) is no answer, whatever its status said.
    const Result result = error ? Result::retryLater : resultForStatus(status);
    if (error)
        log().error("vault: an upload had no answer ({} {}); it is tried again later",
                    platform::Public(std::string(platform::URLError::domain)), static_cast<long>(error->code));
    else if (result == Result::retryLater)
        log().error("vault: an upload was answered HTTP {}; it is tried again later", status);
    else if (result == Result::rejected)
        log().error("vault: an upload was answered HTTP {}; it is not sent again", status);
    auto self = shared_from_this();
    platform::spawn([self, key = key, result]() -> platform::Async<void> {
        self->finishUpload(key, result);
        co_return;
    });
}

WebVault::Result WebVault::resultForStatus(int status) {
    switch (status) {
        case 200: return Result::saved;
        // 401: the sign-in expired; the same item goes through once the owner signs in again.
        case 400:
        case 403:
        case 413: return Result::rejected;
        case 409: return Result::keysChanged;
        default: return Result::retryLater;
    }
}

void WebVault::finishUpload(const PhotoKey& key, Result result) {
    switch (result) {
        case Result::retryLater:
        case Result::rejected: deliver(key, result); return;
        case Result::keysChanged: {
            markKeysStale();
            auto self = shared_from_this();
            platform::spawn([self, key]() -> platform::Async<void> {
                auto refresh = self->refreshKeys(true);
                (void)co_await refresh;  // the delivery reads the keys it finds
                self->deliver(key, Result::keysChanged);
            });
            return;
        }
        case Result::saved:
            rearmDelete(key.event);
            deliver(key, Result::saved);
            return;
    }
}

void WebVault::deliver(const PhotoKey& key, Result result) {
    if (onResult)
        onResult(key, result);
    else
        undelivered_.emplace_back(key, result);
}

void WebVault::deliverUndelivered() {
    auto held = std::exchange(undelivered_, {});
    if (!onResult) return;
    for (const auto& [key, result] : held)
        if (onResult) onResult(key, result);
}

void WebVault::reportAll(const std::vector<Upload>& uploads, Result result) {
    for (const Upload& item : uploads) deliver(PhotoKey{item.eventID, item.index}, result);
}

platform::Async<std::set<WebVault::PhotoKey>> WebVault::uploadsUnderWay() {
    auto self = shared_from_this();
    auto listing = session()->allTasks();
    auto tasks = co_await listing;
    std::set<PhotoKey> keys;
    for (const auto& task : tasks)
        if (auto described = UploadDescription::read(task->taskDescription())) keys.insert(described->first);
    co_return keys;
}

}  // namespace vestagon
