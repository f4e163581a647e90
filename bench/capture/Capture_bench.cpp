// Capture figures: the brightness test of a camera's 1280x720 Motion-JPEG frame as the program gets it (its
// own tables, 4:2:2, sensor noise, no level of ours stored in it), beside the 1/8-scale decode that test
// used to make; and the first re-encode step of a generated 5-second 1280x720 clip, paired round by round with
// the ffmpeg command doing the same transcode.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Kestrane/capture/ClipFile.h"
#include "Kestrane/capture/PhotoBrightness.h"
#include "platform/media/JpegImage.h"
#include "platform/media/MovieConverter.h"
#include "platform/runtime/VirtualRuntime.h"
#include "tests/support/JpegFixtures.h"

namespace {

namespace fs = std::filesystem;

/// A camera's 1280x720 frame of a dim room: soft light falling off, a few hard edges (a door, a desk, a
/// face), sensor noise of about 2 levels, chroma at half width (4:2:2), quality 90, standard tables, and
/// none of the program's own segments.
const platform::Data& cameraFrame() {
    static const platform::Data jpeg = [] {
        constexpr int width = 1280, height = 720;
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0.0, 2.0);
        platform::YUVPlanes planes;
        planes.width = width;
        planes.height = height;
        planes.subsampling = 1;  // 4:2:2
        planes.strides[0] = width;
        planes.strides[1] = planes.strides[2] = width / 2;
        planes.planes[0].resize(static_cast<std::size_t>(width) * height);
        planes.planes[1].resize(static_cast<std::size_t>(width / 2) * height);
        planes.planes[2].resize(static_cast<std::size_t>(width / 2) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double dx = (x - 640.0) / 640, dy = (y - 300.0) / 420;
                double level = 150 - 70 * (dx * dx + dy * dy);
                if (x > 980 && x < 1140 && y > 90) level -= 40;               // the door
                if (y > 560) level = 70 + 10 * std::sin(x / 37.0);            // the desk
                const double fx = (x - 620.0) / 130, fy = (y - 330.0) / 170;  // the face
                if (fx * fx + fy * fy < 1) level = 175 - 30 * fy;
                planes.planes[0][static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(
                    std::clamp(level + noise(random), 0.0, 255.0));
                if (x % 2 == 0) {
                    const std::size_t c = static_cast<std::size_t>(y) * (width / 2) + x / 2;
                    planes.planes[1][c] = static_cast<std::uint8_t>(124 + 4 * dx);
                    planes.planes[2][c] = static_cast<std::uint8_t>(134 + 6 * dy);
                }
            }
        return testsupport::withoutStoredGrey(platform::encodeJpegFromPlanes(planes, 90).value());
    }();
    return jpeg;
}

/// The photo the figure used before: a gradient with strong noise, 4:2:0, quality 90. Noisier than any camera
/// frame, so its walk is the slowest.
const platform::Data& noisyPhoto() {
    static const platform::Data jpeg = [] {
        std::mt19937 random(7);
        std::vector<std::uint8_t> rgb(1280 * 720 * 3);
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(static_cast<std::size_t>(y) * 1280 + x) * 3 + c] = static_cast<std::uint8_t>(
                        (x / 6 + y / 4 + c * 40 + static_cast<int>(random() % 10)) & 0xFF);
        return testsupport::withoutStoredGrey(platform::encodeJpegFromRGB(rgb.data(), 1280, 720, 1280 * 3, 90).value());
    }();
    return jpeg;
}

void PhotoBrightnessCameraFrame(benchmark::State& state) {
    const auto& jpeg = cameraFrame();
    for (auto _ : state) benchmark::DoNotOptimize(vestagon::photoBrightness(jpeg));
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(PhotoBrightnessCameraFrame)->Unit(benchmark::kMillisecond);

/// What the test cost before: the mean of the frame's grey thumbnail, decoded at 1/8 scale.
double thumbnailMean(const platform::Data& jpeg) {
    auto thumb = platform::jpegGreyThumbnail(jpeg, 32);
    std::uint64_t sum = 0;
    for (auto p : thumb->pixels) sum += p;
    return static_cast<double>(sum) / (static_cast<double>(thumb->pixels.size()) * 255.0);
}

void PhotoBrightnessCameraFrameThumbnail(benchmark::State& state) {
    const auto& jpeg = cameraFrame();
    for (auto _ : state) benchmark::DoNotOptimize(thumbnailMean(jpeg));
}
BENCHMARK(PhotoBrightnessCameraFrameThumbnail)->Unit(benchmark::kMillisecond);

void PhotoBrightnessNoisyPhoto(benchmark::State& state) {
    const auto& jpeg = noisyPhoto();
    for (auto _ : state) benchmark::DoNotOptimize(vestagon::photoBrightness(jpeg));
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(PhotoBrightnessNoisyPhoto)->Unit(benchmark::kMillisecond);

void PhotoBrightnessNoisyPhotoThumbnail(benchmark::State& state) {
    const auto& jpeg = noisyPhoto();
    for (auto _ : state) benchmark::DoNotOptimize(thumbnailMean(jpeg));
}
BENCHMARK(PhotoBrightnessNoisyPhotoThumbnail)->Unit(benchmark::kMillisecond);

const fs::path& folder() {
    static const fs::path dir = [] {
        auto d = fs::temp_directory_path() / ("vestagon-capture-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

/// CPU seconds used so far by every thread of this process, or by its ended children (those waited for).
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// The wall and CPU milliseconds of one run.
struct Spent {
    double ms = 0;
    double cpuMs = 0;
};

/// Runs `work`, timed: its CPU time is every thread's of this process and of the children it waited for (the
/// clip writer, the ffmpeg command). False from `work` skips the benchmark with `failed`.
template <class F>
Spent spent(benchmark::State& state, const char* failed, F&& work) {
    auto cpuNow = [] { return cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN); };
    const double cpuBefore = cpuNow();
    const auto start = std::chrono::steady_clock::now();
    if (!work()) state.SkipWithError(failed);
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
            (cpuNow() - cpuBefore) * 1000};
}

/// The first re-encode step beside the ffmpeg command doing the same transcode. The machine's load swings, so
/// the figure is paired: every round runs both, one after the other (in turn which goes first), and the figure
/// is the median of the rounds' ratios, of the wall time and of the CPU time.
void ReencodeStep0BesideFFmpegCommand(benchmark::State& state) {
    platform::VirtualRuntime runtime;
    const auto& raw = rawClip();
    const auto& step = vestagon::ClipFile::encodeSteps[0];
    platform::EncodeSettings settings;
    settings.width = step.width;
    settings.height = step.height;
    settings.videoBitRate = step.bitRate;
    const auto ours = folder() / "ours.mp4", theirs = folder() / "command.mp4";
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i " + raw.string() +
                            " -vf 'scale=640:360:force_original_aspect_ratio=increase,crop=640:360'"
                            " -c:v libx264 -preset veryfast -profile:v main -b:v 1500k"
                            " -c:a aac -ac 1 -ar 44100 -b:a 64k -movflags +faststart " +
                            theirs.string();
    auto reencode = [&] {
        return spent(state, "encode failed", [&] {
            auto stop = std::make_shared<std::atomic<bool>>(false);
            auto task = platform::spawn([&]() -> platform::Async<bool> {
                co_return co_await platform::liveMovieConverter().encode(raw, ours, settings, stop);
            });
            runtime.runUntilIdle();
            return task.isFinished() && *task.peek();
        });
    };
    auto command = [&] { return spent(state, "ffmpeg failed", [&] { return std::system(cmd.c_str()) == 0; }); };

    std::vector<double> oursMs, commandMs, ratios, oursCpuMs, commandCpuMs, cpuRatios;
    std::int64_t round = 0;
    for (auto _ : state) {
        Spent mine, reference;
        if (round++ % 2) {
            reference = command();
            mine = reencode();
        } else {
            mine = reencode();
            reference = command();
        }
        oursMs.push_back(mine.ms);
        commandMs.push_back(reference.ms);
        ratios.push_back(mine.ms / reference.ms);
        oursCpuMs.push_back(mine.cpuMs);
        commandCpuMs.push_back(reference.cpuMs);
        cpuRatios.push_back(mine.cpuMs / reference.cpuMs);
    }
    state.counters["ours_ms"] = median(oursMs);
    state.counters["command_ms"] = median(commandMs);
    state.counters["ratio"] = median(ratios);
    state.counters["ours_cpu_ms"] = median(oursCpuMs);
    state.counters["command_cpu_ms"] = median(commandCpuMs);
    state.counters["cpu_ratio"] = median(cpuRatios);
    state.counters["rounds"] = static_cast<double>(round);
    state.counters["bytes"] = static_cast<double>(fs::file_size(ours));
    state.counters["command_bytes"] = static_cast<double>(fs::file_size(theirs));
}
// An even number of rounds: each goes first as often as the other.
BENCHMARK(ReencodeStep0BesideFFmpegCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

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
