// Photos from the vault folder and the camera: decoding, the thumbnail, the DC walk and the brightness.
#include "Kestrane/capture/PhotoBrightness.h"
#include "fuzz/FuzzScratch.h"
#include "platform/media/JpegImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto jpeg = fuzzing::bytes(data, size);
    auto info = platform::jpegInfo(jpeg);
    (void)platform::jpegHasHuffmanTables(jpeg);
    (void)platform::jpegDCMeanGrey(jpeg);
    // Large pictures are decoded by the program too, but a fuzz run spends its time on small ones.
    if (info && static_cast<long>(info->width) * info->height > 4096L * 4096L) return 0;
    (void)platform::jpegGreyThumbnail(jpeg, 32);
    (void)platform::decodeJpegRGB(jpeg, 64, 64);
    (void)platform::decodeJpegPlanes(jpeg);
    platform::Data photo(data, data + size);
    (void)vestagon::photoBrightness(photo);
    return 0;
}
