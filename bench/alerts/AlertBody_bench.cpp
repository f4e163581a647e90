// The e-mail alert's body with four 1280x720 camera photos (each decoded upright, encoded again at quality 75,
// then the body assembled), beside libjpeg-turbo doing the same decode and encode of the same four photos in
// this process: no process start on either side.
//
// The machine's load swings, so the figure is paired: every round makes the body and the reference one after
// the other (in turn which goes first), and the figure is the median of the rounds' ratios.
//
//     bench_alerts [--rounds=N]    (15 rounds unless told)
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "Kestrane/alerts/AlertBody.h"
#include "platform/media/PhotoScaling.h"

namespace {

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

std::size_t alertBody(const std::vector<platform::Data>& photos) {
    vestagon::AlertFacts facts;
    facts.eventID = platform::UUID::random();
    facts.kind = "watched-file";
    facts.targetName = "Report.pdf";
    facts.photos = photos;
    std::vector<platform::Data> scaled;
    for (const auto& p : facts.photos) scaled.push_back(vestagon::scaleForAlert(p));
    auto body = vestagon::makeAlertBody(vestagon::makeAlertBoundary(),
                                        vestagon::alertFields(facts, {"Europe/Berlin", "Mac"}), scaled);
    return body.size();
}

/// The reference: each photo decoded to RGB and encoded at quality 75 (4:2:0), as the alert's are, with
/// handles and a buffer made once.
std::size_t decodeAndEncode(const std::vector<platform::Data>& photos) {
    static tjhandle decompressor = tjInitDecompress();
    static tjhandle compressor = tjInitCompress();
    static std::vector<unsigned char> rgb;
    std::size_t bytes = 0;
    for (const auto& photo : photos) {
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        if (tjDecompressHeader3(decompressor, photo.data(), photo.size(), &width, &height, &subsampling, &colorspace) !=
            0)
            std::abort();
        rgb.resize(static_cast<std::size_t>(width) * height * 3);
        if (tjDecompress2(decompressor, photo.data(), photo.size(), rgb.data(), width, width * 3, height, TJPF_RGB,
                          0) != 0)
            std::abort();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        if (tjCompress2(compressor, rgb.data(), width, width * 3, height, TJPF_RGB, &out, &size, TJSAMP_420, 75, 0) !=
            0)
            std::abort();
        bytes += size;
        tjFree(out);
    }
    return bytes;
}

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    const std::vector<platform::Data> photos = {cameraPhoto(1280, 720, 1), cameraPhoto(1280, 720, 2),
                                                cameraPhoto(1280, 720, 3), cameraPhoto(1280, 720, 4)};
    // One of each first, outside the figure: the handles, the buffers and the code paged in.
    (void)alertBody(photos);
    (void)decodeAndEncode(photos);

    std::vector<double> ours, reference, ratios;
    std::size_t bodyBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        double body = 0, plain = 0;
        auto measureBody = [&] { body = millisecondsOf([&] { bodyBytes = alertBody(photos); }); };
        auto measurePlain = [&] { plain = millisecondsOf([&] { (void)decodeAndEncode(photos); }); };
        if (round % 2 == 0) {
            measureBody();
            measurePlain();
        } else {
            measurePlain();
            measureBody();
        }
        ours.push_back(body);
        reference.push_back(plain);
        ratios.push_back(body / plain);
    }
    std::printf(
        "figure: alert body, four 1280x720 photos: %.1f ms; libjpeg-turbo decode + encode of the same "
        "photos in this process: %.1f ms (medians of %d); paired ratio %.2f (goal <= 1.5); body %zu bytes\n",
        median(ours), median(reference), rounds, median(ratios), bodyBytes);
    return 0;
}
