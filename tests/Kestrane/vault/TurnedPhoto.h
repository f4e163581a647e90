#pragma once
// A small photo stored turned: its EXIF block says to show it rotated a quarter turn clockwise (orientation
// 6), and it carries a GPS block. Red on its stored left half, blue on its right.
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/media/JpegImage.h"

namespace vaulttest {

/// 40 x 20 as stored, 20 x 40 upright.
inline platform::Data turnedPhotoWithGPS() {
    std::vector<std::uint8_t> rgb(40 * 20 * 3);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = &rgb[(y * 40 + x) * 3];
            p[0] = x < 20 ? 255 : 0;
            p[2] = x < 20 ? 0 : 255;
        }
    auto jpeg = *platform::encodeJpegFromRGB(rgb.data(), 40, 20, 120, 95);
    const std::vector<std::uint8_t> tiff = {'M',  'M',  0, 42, 0, 0, 0, 8,                 // header, IFD0 at 8
                                            0,    2,                                       // two entries
                                            0x01, 0x12, 0, 3,  0, 0, 0, 1, 0,   6, 0, 0,   // orientation 6
                                            0x88, 0x25, 0, 4,  0, 0, 0, 1, 0,   0, 0, 38,  // GPS IFD at 38
                                            0,    0,    0, 0,                              // no next IFD
                                            0,    1,                                       // GPS: one entry
                                            0x00, 0x01, 0, 2,  0, 0, 0, 2, 'N', 0, 0, 0,   // latitude ref "N"
                                            0,    0,    0, 0};
    std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    const std::size_t length = app1.size() - 2;
    app1[2] = static_cast<std::uint8_t>(length >> 8);
    app1[3] = static_cast<std::uint8_t>(length & 0xFF);
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

}  // namespace vaulttest
