#include "Kestrane/capture/ClipFile.h"

#include <atomic>
#include <limits>
#include <memory>
#include <system_error>

#include "Kestrane/capture/CaptureClock.h"
#include "Kestrane/capture/CaptureLogger.h"

namespace vestagon {

namespace {

/// The file's size; `unreadable` when it cannot be read.
std::int64_t sizeOf(const std::filesystem::path& file, std::int64_t unreadable) {
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (error) return unreadable;
    return static_cast<std::int64_t>(size);
}

void removeQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

}  // namespace

platform::Async<bool> ClipFile::rewrite(std::filesystem::path raw, std::filesystem::path destination,
                                        platform::MovieConverter& converter) {
    const auto& log = captureLogger();
    const std::int64_t rawSize = sizeOf(raw, -1);
    removeQuietly(destination);

    if (co_await exportMovie(raw, destination, converter)) {
        const std::int64_t size = sizeOf(destination, largest);
        log.notice("clip rewrite: {} bytes (raw {})", size, rawSize);
        if (size <= maxClipBytes) co_return true;
    } else {
        log.error("clip rewrite failed (raw {} bytes)", rawSize);
    }

    for (std::size_t i = 0; i < encodeSteps.size(); ++i) {
        const auto& step = encodeSteps[i];
        removeQuietly(destination);
        if (co_await encode(raw, destination, step.width, step.height, step.bitRate, converter)) {
            const std::int64_t size = sizeOf(destination, largest);
            log.notice("clip encode {}: {} bytes", i, size);
            if (size <= maxClipBytes) co_return true;
        } else {
            log.error("clip encode {} failed", i);
        }
    }
    log.error("clip dropped: every encode over {} bytes or failed", maxClipBytes);
    removeQuietly(destination);
    co_return false;
}

platform::Async<bool> ClipFile::exportMovie(std::filesystem::path source, std::filesystem::path destination,
                                            platform::MovieConverter& converter) {
    co_return co_await converter.exportMPEG4(std::move(source), std::move(destination));
}

platform::Async<bool> ClipFile::encode(std::filesystem::path source, std::filesystem::path destination, int width,
                                       int height, std::int64_t bitRate, platform::MovieConverter& converter) {
    platform::EncodeSettings settings;
    settings.width = width;
    settings.height = height;
    settings.videoBitRate = bitRate;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto attempt = platform::spawn([&converter, source, destination, settings, stop]() -> platform::Async<bool> {
        co_return co_await converter.encode(source, destination, settings, stop);
    });
    auto answer = co_await captureclock::withinTimeLimit(encodeTimeLimit, attempt);
    if (answer) co_return *answer;
    if (!attempt.isFinished()) {
        // Let the attempt end before its file goes, so that nothing writes to it afterwards.
        stop->store(true);
        try {
            co_await attempt.value();
        } catch (...) {
        }
        captureLogger().notice("clip encode gave up after {} s", encodeTimeLimit);
    }
    removeQuietly(destination);
    co_return false;
}

}  // namespace vestagon
