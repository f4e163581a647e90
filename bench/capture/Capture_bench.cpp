// Capture figures: the brightness test of one 1280x720 photo (the program's own, whose encoder stored its
// level, and a camera's own JPEG, which is decoded), and the first re-encode step of a generated 5-second
// 1280x720 clip, beside the ffmpeg command doing the same transcode.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "Kestrane/capture/ClipFile.h"
#include "Kestrane/capture/PhotoBrightness.h"
#include "platform/media/JpegImage.h"
#include "platform/media/MovieConverter.h"
#include "platform/runtime/VirtualRuntime.h"
#include "tests/support/JpegFixtures.h"

namespace {

namespace fs = std::filesystem;

/// A camera-like 1280x720 photo: a gradient with sensor noise, JPEG quality 90, 4:2:0.
const platform::Data& photo720p() {
    static const platform::Data jpeg = [] {
        std::mt19937 random(7);
        std::vector<std::uint8_t> rgb(1280 * 720 * 3);
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(static_cast<std::size_t>(y) * 1280 + x) * 3 + c] = static_cast<std::uint8_t>(
                        (x / 6 + y / 4 + c * 40 + static_cast<int>(random() % 10)) & 0xFF);
        return platform::encodeJpegFromRGB(rgb.data(), 1280, 720, 1280 * 3, 90).value();
    }();
    return jpeg;
}

void PhotoBrightness720p(benchmark::State& state) {
    const auto& jpeg = photo720p();
    for (auto _ : state) benchmark::DoNotOptimize(vestagon::photoBrightness(jpeg));
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(PhotoBrightness720p)->Unit(benchmark::kMillisecond);

void PhotoBrightness720pCameraJpeg(benchmark::State& state) {
    static const platform::Data jpeg = testsupport::withoutStoredGrey(photo720p());
    for (auto _ : state) benchmark::DoNotOptimize(vestagon::photoBrightness(jpeg));
}
BENCHMARK(PhotoBrightness720pCameraJpeg)->Unit(benchmark::kMillisecond);

const fs::path& folder() {
    static const fs::path dir = [] {
        auto d = fs::temp_directory_path() / ("vestagon-capture-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

/// CPU seconds used so far by every thread of this process, or by its ended children.
double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// A 5-second 1280x720 clip with sound, as the camera records it (H.264 with AAC in QuickTime).
const fs::path& rawClip() {
    static const fs::path file = [] {
        auto out = folder() / "raw.mov";
        const std::string cmd =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "'testsrc2=size=1280x720:rate=30,noise=alls=30:allf=t'"
            " -f lavfi -i 'sine=frequency=440:sample_rate=48000' -t 5 -c:v libx264 -preset veryfast -b:v 6M"
            " -pix_fmt yuv420p -c:a aac -ac 2 " +
            out.string();
        if (std::system(cmd.c_str()) != 0) std::abort();
        return out;
    }();
    return file;
}

void ReencodeStep0(benchmark::State& state) {
    platform::VirtualRuntime runtime;
    const auto& raw = rawClip();
    const auto out = folder() / "ours.mp4";
    const auto& step = vestagon::ClipFile::encodeSteps[0];
    platform::EncodeSettings settings;
    settings.width = step.width;
    settings.height = step.height;
    settings.videoBitRate = step.bitRate;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        auto stop = std::make_shared<std::atomic<bool>>(false);
        auto task = platform::spawn([&]() -> platform::Async<bool> {
            co_return co_await platform::liveMovieConverter().encode(raw, out, settings, stop);
        });
        runtime.runUntilIdle();
        if (!task.isFinished() || !*task.peek()) state.SkipWithError("encode failed");
    }
    // Every thread's CPU time: on a busy machine the wall time says more about the neighbours than the work.
    state.counters["cpu_ms_all_threads"] = (cpuSeconds(RUSAGE_SELF) - cpuBefore) * 1000 /
                                           static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(ReencodeStep0)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReencodeStep0FFmpegCommand(benchmark::State& state) {
    const auto& raw = rawClip();
    const auto out = folder() / "command.mp4";
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i " + raw.string() +
                            " -vf 'scale=640:360:force_original_aspect_ratio=increase,crop=640:360'"
                            " -c:v libx264 -preset veryfast -profile:v main -b:v 1500k"
                            " -c:a aac -ac 1 -ar 44100 -b:a 64k -movflags +faststart " +
                            out.string();
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    state.counters["cpu_ms_all_threads"] = (cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) * 1000 /
                                           static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(ReencodeStep0FFmpegCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(folder(), ignored);
    return 0;
}
