#include "platform/media/JpegImage.h"

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

namespace platform {

namespace {

struct HandleCloser {
    void operator()(void* handle) const {
        if (handle) tjDestroy(handle);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// One decompressor and one compressor per thread: making them costs more than a small decode. A handle is
// not reset by libturbojpeg after an error (every later call on it fails with the old error), so a failed
// call drops it and the next call makes a new one.
enum class Role { decompress, compress };

Handle& threadHandle(Role role) {
    thread_local Handle handles[2];
    return handles[static_cast<int>(role)];
}

tjhandle handleFor(Role role) {
    Handle& handle = threadHandle(role);
    if (!handle) handle.reset(role == Role::decompress ? tjInitDecompress() : tjInitCompress());
    return handle.get();
}

tjhandle decompressor() { return handleFor(Role::decompress); }
tjhandle compressor() { return handleFor(Role::compress); }

/// What a call on this thread's handle answered: true when it succeeded. A failure drops the handle;
/// `fatal` then says whether the output is unusable (a warning leaves a whole image).
bool succeeded(Role role, int result, bool* fatal = nullptr) {
    if (result == 0) return true;
    Handle& handle = threadHandle(role);
    if (fatal) *fatal = !handle || tjGetErrorCode(handle.get()) == TJERR_FATAL;
    handle.reset();
    return false;
}

struct TjBuffer {
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    ~TjBuffer() {
        if (bytes) tjFree(bytes);
    }
    Data take() const { return Data(bytes, bytes + size); }
};

const unsigned char* bytesOf(std::span<const std::uint8_t> data) { return data.data(); }

// The segment with the mean grey level: APP15, a name, then the level as a big-endian 16-bit fraction of
// 65535.
constexpr std::uint8_t greyMarker = 0xEF;
constexpr std::string_view greyName{"VestagonGrey\0", 13};  // with its terminating zero
constexpr std::size_t greyLength = 2 + greyName.size() + 2;

/// The mean of a plane of 8-bit samples, 0 to 1. Every sample counts: a stride through the picture would
/// alias with its patterns, and the contiguous sum costs little beside the encode.
double planeMean(const std::uint8_t* plane, int width, int height, int stride) {
    if (!plane || width <= 0 || height <= 0) return 0;
    std::uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = plane + static_cast<std::size_t>(y) * stride;
        std::uint32_t rowSum = 0;  // at most 255 x 2^24 samples a row
        for (int x = 0; x < width; ++x) rowSum += row[x];
        sum += rowSum;
    }
    return static_cast<double>(sum) / (static_cast<double>(width) * height * 255.0);
}

/// The mean luma (JFIF weights) of packed RGB, 0 to 1.
double rgbMean(const std::uint8_t* rgb, int width, int height, int pitch) {
    std::uint64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgb + static_cast<std::size_t>(y) * pitch;
        std::uint64_t rowSum = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
            rowSum += 19595u * p[0] + 38470u * p[1] + 7471u * p[2];  // 0.299, 0.587, 0.114 of 65536
        }
        sum += rowSum;
    }
    return static_cast<double>(sum) / (static_cast<double>(width) * height * 65536.0 * 255.0);
}

/// The encoded JPEG with the grey segment after its start (and after the JFIF segment, which must come first).
Data withMeanGrey(const TjBuffer& jpeg, double grey) {
    Data out(jpeg.bytes, jpeg.bytes + jpeg.size);
    if (out.size() < 4 || out[0] != 0xFF || out[1] != 0xD8) return out;
    std::size_t at = 2;
    if (out.size() >= 6 && out[2] == 0xFF && out[3] == 0xE0)
        at = 4 + ((static_cast<std::size_t>(out[4]) << 8) | out[5]);
    if (at > out.size()) return out;
    const auto level = static_cast<std::uint16_t>(std::lround(std::clamp(grey, 0.0, 1.0) * 65535.0));
    std::array<std::uint8_t, 2 + greyLength> segment{0xFF, greyMarker, 0, static_cast<std::uint8_t>(greyLength)};
    std::copy(greyName.begin(), greyName.end(), segment.begin() + 4);
    segment[4 + greyName.size()] = static_cast<std::uint8_t>(level >> 8);
    segment[5 + greyName.size()] = static_cast<std::uint8_t>(level & 0xFF);
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), segment.begin(), segment.end());
    return out;
}

/// The size of the smallest DCT scale whose image still has at least `width` x `height` pixels.
std::pair<int, int> coveringScale(const JpegInfo& info, int width, int height) {
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    std::pair<int, int> best{info.width, info.height};
    for (int i = 0; i < count; ++i) {
        int w = TJSCALED(info.width, factors[i]);
        int h = TJSCALED(info.height, factors[i]);
        if (w >= width && h >= height &&
            static_cast<long long>(w) * h < static_cast<long long>(best.first) * best.second)
            best = {w, h};
    }
    return best;
}

}  // namespace

std::optional<JpegInfo> jpegInfo(std::span<const std::uint8_t> jpeg) {
    auto* tj = decompressor();
    if (!tj || jpeg.empty()) return std::nullopt;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (!succeeded(Role::decompress,
                   tjDecompressHeader3(tj, bytesOf(jpeg), jpeg.size(), &width, &height, &subsampling, &colorspace)))
        return std::nullopt;
    if (width <= 0 || height <= 0) return std::nullopt;
    return JpegInfo{width, height, subsampling};
}

std::optional<GreyImage> jpegGreyThumbnail(std::span<const std::uint8_t> jpeg, int maxPixelSize) {
    auto info = jpegInfo(jpeg);
    if (!info || maxPixelSize <= 0) return std::nullopt;
    const int longSide = std::max(info->width, info->height);
    int thumbWidth = info->width, thumbHeight = info->height;
    if (longSide > maxPixelSize) {
        const double scale = static_cast<double>(maxPixelSize) / longSide;
        thumbWidth = std::max(1, static_cast<int>(std::lround(info->width * scale)));
        thumbHeight = std::max(1, static_cast<int>(std::lround(info->height * scale)));
    }

    auto [decodedWidth, decodedHeight] = coveringScale(*info, thumbWidth, thumbHeight);
    std::vector<std::uint8_t> decoded(static_cast<std::size_t>(decodedWidth) * decodedHeight);
    // Averaged down to a few pixels, the fast inverse DCT and upsampling make no difference.
    bool fatal = false;
    if (!succeeded(Role::decompress,
                   tjDecompress2(decompressor(), bytesOf(jpeg), jpeg.size(), decoded.data(), decodedWidth, decodedWidth,
                                 decodedHeight, TJPF_GRAY, TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE),
                   &fatal) &&
        fatal)
        return std::nullopt;

    GreyImage thumb{thumbWidth, thumbHeight,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(thumbWidth) * thumbHeight)};
    for (int ty = 0; ty < thumbHeight; ++ty) {
        const int y0 = ty * decodedHeight / thumbHeight;
        const int y1 = std::max(y0 + 1, (ty + 1) * decodedHeight / thumbHeight);
        for (int tx = 0; tx < thumbWidth; ++tx) {
            const int x0 = tx * decodedWidth / thumbWidth;
            const int x1 = std::max(x0 + 1, (tx + 1) * decodedWidth / thumbWidth);
            std::uint64_t sum = 0;
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* row = decoded.data() + static_cast<std::size_t>(y) * decodedWidth;
                for (int x = x0; x < x1; ++x) sum += row[x];
            }
            const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * static_cast<std::uint64_t>(x1 - x0);
            thumb.pixels[static_cast<std::size_t>(ty) * thumbWidth + tx] = static_cast<std::uint8_t>((sum + n / 2) / n);
        }
    }
    return thumb;
}

std::optional<RGBImage> decodeJpegRGB(std::span<const std::uint8_t> jpeg, int coverWidth, int coverHeight) {
    auto info = jpegInfo(jpeg);
    if (!info) return std::nullopt;
    auto [width, height] = coverWidth > 0 && coverHeight > 0 ? coveringScale(*info, coverWidth, coverHeight)
                                                             : std::pair{info->width, info->height};
    RGBImage out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    bool fatal = false;
    if (!succeeded(Role::decompress,
                   tjDecompress2(decompressor(), bytesOf(jpeg), jpeg.size(), out.pixels.data(), width, width * 3,
                                 height, TJPF_RGB, 0),
                   &fatal) &&
        fatal)
        return std::nullopt;
    return out;
}

std::optional<YUVPlanes> decodeJpegPlanes(std::span<const std::uint8_t> jpeg) {
    auto info = jpegInfo(jpeg);
    if (!info) return std::nullopt;
    YUVPlanes out;
    out.width = info->width;
    out.height = info->height;
    out.subsampling = info->subsampling;
    const int components = info->subsampling == TJSAMP_GRAY ? 1 : 3;
    unsigned char* planes[3] = {nullptr, nullptr, nullptr};
    for (int c = 0; c < components; ++c) {
        const int w = tjPlaneWidth(c, info->width, info->subsampling);
        const int h = tjPlaneHeight(c, info->height, info->subsampling);
        if (w <= 0 || h <= 0) return std::nullopt;
        out.strides[c] = w;
        out.planes[c].resize(static_cast<std::size_t>(w) * h);
        planes[c] = out.planes[c].data();
    }
    bool fatal = false;
    if (!succeeded(Role::decompress,
                   tjDecompressToYUVPlanes(decompressor(), bytesOf(jpeg), jpeg.size(), planes, info->width, out.strides,
                                           info->height, 0),
                   &fatal) &&
        fatal)
        return std::nullopt;
    return out;
}

std::optional<Data> encodeJpegFromPlanes(const YUVPlanes& planes, int quality) {
    const unsigned char* src[3] = {planes.planes[0].data(), planes.planes[1].data(), planes.planes[2].data()};
    TjBuffer out;
    if (!succeeded(Role::compress,
                   tjCompressFromYUVPlanes(compressor(), src, planes.width, planes.strides, planes.height,
                                           planes.subsampling, &out.bytes, &out.size, quality, 0)))
        return std::nullopt;
    return withMeanGrey(out, planeMean(src[0], planes.width, planes.height, planes.strides[0]));
}

std::optional<Data> encodeJpegFromYUYV(const std::uint8_t* yuyv, int width, int height, int pitch, int quality) {
    if (!yuyv || width < 2 || height < 1) return std::nullopt;
    YUVPlanes planes;
    planes.width = width & ~1;
    planes.height = height;
    planes.subsampling = TJSAMP_422;
    const int chromaWidth = planes.width / 2;
    planes.strides[0] = planes.width;
    planes.strides[1] = planes.strides[2] = chromaWidth;
    planes.planes[0].resize(static_cast<std::size_t>(planes.width) * height);
    planes.planes[1].resize(static_cast<std::size_t>(chromaWidth) * height);
    planes.planes[2].resize(static_cast<std::size_t>(chromaWidth) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = yuyv + static_cast<std::size_t>(y) * pitch;
        std::uint8_t* py = planes.planes[0].data() + static_cast<std::size_t>(y) * planes.width;
        std::uint8_t* pu = planes.planes[1].data() + static_cast<std::size_t>(y) * chromaWidth;
        std::uint8_t* pv = planes.planes[2].data() + static_cast<std::size_t>(y) * chromaWidth;
        for (std::size_t x = 0; x < static_cast<std::size_t>(chromaWidth); ++x) {
            py[2 * x] = row[4 * x];
            pu[x] = row[4 * x + 1];
            py[2 * x + 1] = row[4 * x + 2];
            pv[x] = row[4 * x + 3];
        }
    }
    return encodeJpegFromPlanes(planes, quality);
}

std::optional<Data> encodeJpegFromGrey(const GreyImage& image, int quality) {
    TjBuffer out;
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height)
        return std::nullopt;
    if (!succeeded(Role::compress,
                   tjCompress2(compressor(), image.pixels.data(), image.width, image.width, image.height, TJPF_GRAY,
                               &out.bytes, &out.size, TJSAMP_GRAY, quality, 0)))
        return std::nullopt;
    return withMeanGrey(out, planeMean(image.pixels.data(), image.width, image.height, image.width));
}

std::optional<Data> encodeJpegFromRGB(const std::uint8_t* rgb, int width, int height, int pitch, int quality) {
    TjBuffer out;
    if (!rgb || width <= 0 || height <= 0) return std::nullopt;
    if (!succeeded(Role::compress, tjCompress2(compressor(), rgb, width, pitch, height, TJPF_RGB, &out.bytes, &out.size,
                                               TJSAMP_420, quality, 0)))
        return std::nullopt;
    return withMeanGrey(out, rgbMean(rgb, width, height, pitch));
}

std::optional<double> jpegStoredMeanGrey(std::span<const std::uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
    // The encoders here put it first or right after the JFIF segment: look no further than two segments.
    std::size_t i = 2;
    for (int segment = 0; segment < 2 && i + 4 <= jpeg.size() && jpeg[i] == 0xFF; ++segment) {
        const std::size_t length = (static_cast<std::size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
        if (length < 2 || i + 2 + length > jpeg.size()) return std::nullopt;
        const auto* body = jpeg.data() + i + 4;
        if (jpeg[i + 1] == greyMarker && length == greyLength && std::equal(greyName.begin(), greyName.end(), body)) {
            const auto level = static_cast<unsigned>(body[greyName.size()]) << 8 | body[greyName.size() + 1];
            return static_cast<double>(level) / 65535.0;
        }
        i += 2 + length;
    }
    return std::nullopt;
}

bool jpegHasHuffmanTables(std::span<const std::uint8_t> jpeg) {
    // Walk the marker segments up to the start of scan.
    std::size_t i = 2;
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
    while (i + 4 <= jpeg.size()) {
        if (jpeg[i] != 0xFF) return false;
        const std::uint8_t marker = jpeg[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xC4) return true;
        if (marker == 0xDA) return false;
        const std::size_t length = (static_cast<std::size_t>(jpeg[i + 2]) << 8) | jpeg[i + 3];
        if (length < 2) return false;
        i += 2 + length;
    }
    return false;
}

}  // namespace platform
