// The e-mail alert's body with four 1280x720 camera photos (decode, scale, encode, assemble), beside the
// djpeg | cjpeg -quality 75 round trip of the same four photos, and that pipeline's start-up alone (the
// same round trips of four 8x8 photos), which the figure takes off.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "Kestrane/alerts/AlertBody.h"
#include "platform/foundation/Files.h"
#include "platform/media/PhotoScaling.h"

namespace {

namespace fs = std::filesystem;

/// A camera-like photo: a gradient with sensor noise, JPEG quality 90, 4:2:0.
platform::Data cameraPhoto(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    platform::RGBImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image.pixels[(static_cast<std::size_t>(y) * width + x) * 3 + c] = static_cast<std::uint8_t>(
                    (x / 6 + y / 4 + c * 40 + static_cast<int>(random() % 10)) & 0xFF);
    return platform::encodeJpeg(image, 90).value();
}

const std::vector<platform::Data>& photos() {
    static const std::vector<platform::Data> all = {cameraPhoto(1280, 720, 1), cameraPhoto(1280, 720, 2),
                                                    cameraPhoto(1280, 720, 3), cameraPhoto(1280, 720, 4)};
    return all;
}

const fs::path& folder() {
    static const fs::path dir = [] {
        auto d = fs::temp_directory_path() / ("vestagon-alerts-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

/// The four photos as files, named "<prefix>-<n>.jpg".
std::vector<fs::path> photoFiles(const std::string& prefix, int width, int height) {
    std::vector<fs::path> files;
    for (unsigned n = 0; n < 4; ++n) {
        auto file = folder() / (prefix + "-" + std::to_string(n) + ".jpg");
        if (!platform::writeFileAtomically(file, width == 1280 ? photos()[n] : cameraPhoto(width, height, n)))
            std::abort();
        files.push_back(file);
    }
    return files;
}

void AlertBodyFourPhotos(benchmark::State& state) {
    vestagon::AlertFacts facts;
    facts.eventID = platform::UUID::random();
    facts.kind = "watched-file";
    facts.targetName = "Report.pdf";
    facts.photos = photos();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<platform::Data> scaled;
        for (const auto& p : facts.photos) scaled.push_back(vestagon::scaleForAlert(p));
        auto body = vestagon::makeAlertBody(vestagon::makeAlertBoundary(),
                                            vestagon::alertFields(facts, {"Europe/Berlin", "Mac"}), scaled);
        bytes = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(AlertBodyFourPhotos)->Unit(benchmark::kMillisecond)->UseRealTime();

void roundTrips(benchmark::State& state, const std::vector<fs::path>& files) {
    std::string cmd;
    for (const auto& f : files) cmd += "djpeg " + f.string() + " | cjpeg -quality 75 > " + f.string() + ".out && ";
    cmd += "true";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("djpeg | cjpeg failed");
}

void DjpegCjpegFourPhotos(benchmark::State& state) { roundTrips(state, photoFiles("camera", 1280, 720)); }
BENCHMARK(DjpegCjpegFourPhotos)->Unit(benchmark::kMillisecond)->UseRealTime();

void DjpegCjpegStartUp(benchmark::State& state) { roundTrips(state, photoFiles("tiny", 8, 8)); }
BENCHMARK(DjpegCjpegStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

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
