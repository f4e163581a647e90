// The mean grey level of a JPEG from the DC coefficients of its luma blocks: the entropy-coded data is walked
// (each code read and its extra bits skipped), and no coefficient is stored, transformed or turned into
// pixels. A camera's Motion-JPEG frame costs a fraction of even a 1/8-scale decode this way.
//
// Only what a camera or our own encoders write is read: baseline or extended sequential Huffman coding, 8-bit
// samples, one scan holding every component (or a grey JPEG's one), restart intervals, and the standard tables
// where a Motion-JPEG frame leaves its tables out. Anything else, and any damage, gives none: the caller decodes
// a thumbnail then, which handles what libjpeg-turbo handles.
#include "platform/media/JpegImage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

/// One Huffman table: the symbols of codes up to `fastBits` long from one look-up, longer ones the canonical way.
struct HuffmanTable {
    static constexpr int fastBits = 9;
    // Per `fastBits`-bit prefix: the code's length (0: longer than fastBits) and its symbol.
    std::array<std::uint8_t, 1 << fastBits> length{};
    std::array<std::uint8_t, 1 << fastBits> symbol{};
    // Canonical decoding of the longer codes: per length, the largest code (-1: none) and where its symbols start.
    std::array<std::int32_t, 17> maxCode{};
    std::array<std::int32_t, 17> offset{};
    std::array<std::uint8_t, 256> symbols{};
    /// From the 16 counts of codes per length and the symbols in code order; false for a table that is no code.
    bool build(const std::uint8_t* counts, const std::uint8_t* values, std::size_t valueCount) {
        std::copy(values, values + valueCount, symbols.begin());
        std::int32_t code = 0;
        std::size_t k = 0;
        for (int bits = 1; bits <= 16; ++bits) {
            offset[bits] = static_cast<std::int32_t>(k) - code;
            const int n = counts[bits - 1];
            for (int i = 0; i < n; ++i, ++code, ++k) {
                if (code >= (1 << bits)) return false;
                if (bits <= fastBits) {
                    const int shift = fastBits - bits;
                    for (int fill = 0; fill < (1 << shift); ++fill) {
                        length[(code << shift) | fill] = static_cast<std::uint8_t>(bits);
                        symbol[(code << shift) | fill] = values[k];
                    }
                }
            }
            maxCode[bits] = n > 0 ? code - 1 : -1;
            code <<= 1;
        }
        return true;
    }
};

// The tables a Motion-JPEG frame means when it has none (ITU T.81, K.3): luma then chroma, DC and AC.
constexpr std::uint8_t dcLumaCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t dcChromaCounts[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr std::uint8_t dcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::uint8_t acLumaCounts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr std::uint8_t acLumaValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr std::uint8_t acChromaCounts[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr std::uint8_t acChromaValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

/// The bits at hand, left-aligned. Kept apart from the Source so that the walk holds it in registers.
struct Window {
    std::uint64_t buffer = 0;
    int bits = 0;
};

/// The entropy-coded bytes of one scan, with the stuffed zero after each 0xFF taken out. It stops at a marker
/// and feeds zeros past it; `padding` counts those.
struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    int padding = 0;
    bool atMarker = false;

    /// The window with at least 57 bits. Inlined for the common case, eight bytes with no 0xFF among them.
    [[gnu::always_inline]] Window refill(Window w) {
        // Most of the stream holds no 0xFF: then whole bytes go in at once.
        if (!atMarker && at + 8 <= size) [[likely]] {
            std::uint64_t word = 0;
            std::memcpy(&word, data + at, sizeof word);
            word = __builtin_bswap64(word);
            const std::uint64_t inverted = ~word;
            if (((inverted - 0x0101010101010101ULL) & ~inverted & 0x8080808080808080ULL) == 0) [[likely]] {
                const int bytes = (64 - w.bits) >> 3;
                w.buffer |= (word >> (64 - 8 * bytes)) << (64 - w.bits - 8 * bytes);
                w.bits += 8 * bytes;
                at += static_cast<std::size_t>(bytes);
                return w;
            }
        }
        return refillByBytes(w);
    }

    /// The window with at least 57 bits, a byte at a time: across a stuffed zero or up to a marker.
    [[gnu::noinline]] Window refillByBytes(Window w) {
        while (w.bits <= 56) {
            std::uint64_t byte = 0;
            if (!atMarker && at < size) {
                byte = data[at];
                if (byte == 0xFF) {
                    const std::uint8_t next = at + 1 < size ? data[at + 1] : 0xD9;
                    if (next == 0x00) {
                        at += 2;
                    } else {
                        atMarker = true;
                        byte = 0;
                        padding += 8;
                    }
                } else {
                    ++at;
                }
            } else {
                padding += 8;
            }
            w.buffer |= byte << (56 - w.bits);
            w.bits += 8;
        }
        return w;
    }

    /// At a restart: drops what is left of the interval (its fill bits, and bytes past its end, as decoders
    /// do) and reads the RSTn marker that must come next.
    bool restart(Window& w, int expected) {
        w = {};
        padding = 0;
        while (at + 1 < size && !(data[at] == 0xFF && data[at + 1] != 0x00 && data[at + 1] != 0xFF)) ++at;
        if (at + 1 >= size || data[at + 1] != 0xD0 + expected) return false;
        at += 2;
        atMarker = false;
        return true;
    }

    /// Zeros past the end or a marker were read: the data is damaged.
    bool overrun(const Window& w) const { return w.bits < padding; }
};

/// The next `n` bits (1 to 16), not consumed.
[[gnu::always_inline]] inline std::uint32_t peek(Window& w, Source& source, int n) {
    if (w.bits < n) w = source.refill(w);
    return static_cast<std::uint32_t>(w.buffer >> (64 - n));
}

/// Passes over `n` bits (0 to 31).
[[gnu::always_inline]] inline void skip(Window& w, Source& source, int n) {
    if (w.bits < n) w = source.refill(w);
    w.buffer <<= n;
    w.bits -= n;
}

/// The next `n` bits (0 to 16), consumed.
[[gnu::always_inline]] inline std::int32_t take(Window& w, Source& source, int n) {
    if (n == 0) return 0;
    const auto value = static_cast<std::int32_t>(peek(w, source, n));
    w.buffer <<= n;
    w.bits -= n;
    return value;
}

/// The symbol of the next code; -1 for a code no table holds.
[[gnu::always_inline]] inline int decode(Window& w, Source& source, const HuffmanTable& table) {
    const std::uint32_t bits = peek(w, source, 16);
    const std::uint32_t prefix = bits >> (16 - HuffmanTable::fastBits);
    if (const int length = table.length[prefix]) {
        skip(w, source, length);
        return table.symbol[prefix];
    }
    int length = HuffmanTable::fastBits + 1;
    while (length <= 16 && static_cast<std::int32_t>(bits >> (16 - length)) > table.maxCode[length]) ++length;
    if (length > 16) return -1;  // no code of up to 16 bits: damage
    skip(w, source, length);
    const std::int32_t at = table.offset[length] + static_cast<std::int32_t>(bits >> (16 - length));
    return table.symbols[static_cast<std::size_t>(at)];
}

struct Component {
    int id = 0;
    int h = 1, v = 1;
    int quant = 0;
    int dcTable = 0, acTable = 0;
};

struct Frame {
    int width = 0, height = 0;
    std::vector<Component> components;
    std::array<std::uint16_t, 4> dcQuant{};
    std::array<bool, 4> quantPresent{};
    // Each table as defined in the file: its 16 counts and then its symbols; empty when not defined.
    std::array<std::span<const std::uint8_t>, 4> dcDefinition, acDefinition;
    int restartInterval = 0;
    bool adobeRGB = false;
};

/// Three components that hold red, green and blue: an Adobe transform of 0, or the components named so.
bool isRGB(const Frame& frame) {
    const auto& c = frame.components;
    return c.size() == 3 && (frame.adobeRGB || (c[0].id == 'R' && c[1].id == 'G' && c[2].id == 'B'));
}

std::size_t segmentLength(std::span<const std::uint8_t> jpeg, std::size_t at) {
    return (static_cast<std::size_t>(jpeg[at]) << 8) | jpeg[at + 1];
}

bool readTables(Frame& frame, const std::uint8_t* p, std::size_t n) {
    while (n >= 17) {
        const int kind = p[0] >> 4, id = p[0] & 15;
        std::size_t count = 0;
        for (int i = 1; i <= 16; ++i) count += p[i];
        if (kind > 1 || id > 3 || count > 256 || n < 17 + count) return false;
        (kind == 0 ? frame.dcDefinition : frame.acDefinition)[id] = {p + 1, 16 + count};
        p += 17 + count;
        n -= 17 + count;
    }
    return n == 0;
}

bool readQuant(Frame& frame, const std::uint8_t* p, std::size_t n) {
    while (n >= 1) {
        const int precision = p[0] >> 4, id = p[0] & 15;
        const std::size_t size = 1 + 64 * (precision ? 2 : 1);
        if (precision > 1 || id > 3 || n < size) return false;
        frame.dcQuant[id] = precision ? static_cast<std::uint16_t>((p[1] << 8) | p[2]) : p[1];
        frame.quantPresent[id] = true;
        p += size;
        n -= size;
    }
    return true;
}

bool readFrame(Frame& frame, const std::uint8_t* p, std::size_t n) {
    if (n < 6 || p[0] != 8) return false;
    frame.height = (p[1] << 8) | p[2];
    frame.width = (p[3] << 8) | p[4];
    const int count = p[5];
    if (frame.width == 0 || frame.height == 0 || (count != 1 && count != 3) ||
        n != 6 + std::size_t{3} * static_cast<std::size_t>(count))
        return false;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* c = p + 6 + std::size_t{3} * static_cast<std::size_t>(i);
        Component component{c[0], c[1] >> 4, c[1] & 15, c[2]};
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4 || component.quant > 3)
            return false;
        frame.components.push_back(component);
    }
    return true;
}

/// The scan's components in its order, with their tables; false for a scan this cannot walk.
bool readScan(Frame& frame, const std::uint8_t* p, std::size_t n, std::vector<Component>& scan) {
    if (n < 1) return false;
    const std::size_t count = p[0];
    if (count != frame.components.size() || n != 1 + 2 * count + 3) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* s = p + 1 + 2 * i;
        auto it = std::find_if(frame.components.begin(), frame.components.end(),
                               [&](const Component& c) { return c.id == s[0]; });
        if (it == frame.components.end()) return false;
        Component c = *it;
        c.dcTable = s[1] >> 4;
        c.acTable = s[1] & 15;
        if (c.dcTable > 3 || c.acTable > 3) return false;
        scan.push_back(c);
    }
    const std::uint8_t* spectral = p + 1 + 2 * count;
    return spectral[0] == 0 && spectral[1] == 63 && spectral[2] == 0;
}

/// A standard table's definition as a file gives it: 16 counts, then the symbols.
template <std::size_t N>
constexpr std::array<std::uint8_t, 16 + N> definitionOf(const std::uint8_t (&counts)[16],
                                                        const std::uint8_t (&values)[N]) {
    std::array<std::uint8_t, 16 + N> definition{};
    for (std::size_t i = 0; i < 16; ++i) definition[i] = counts[i];
    for (std::size_t i = 0; i < N; ++i) definition[16 + i] = values[i];
    return definition;
}

constexpr auto dcLumaDefinition = definitionOf(dcLumaCounts, dcValues);
constexpr auto dcChromaDefinition = definitionOf(dcChromaCounts, dcValues);
constexpr auto acLumaDefinition = definitionOf(acLumaCounts, acLumaValues);
constexpr auto acChromaDefinition = definitionOf(acChromaCounts, acChromaValues);

/// What a component's blocks are read with: its DC and AC tables, and per `startBits`-bit prefix, a block's start
/// read in one look-up: the DC code, its extra bits and the whole AC codes after them. Most chroma blocks of a
/// camera frame are no more than that.
struct BlockTables {
    HuffmanTable dc, ac;
    // Per `runBits`-bit prefix: how many bits the whole AC codes in it take with their extra bits,
    // and how far they move the coefficient index (`endOfBlock` added when the last ends the block), so that
    // a block's codes are passed over two or three at a time.
    static constexpr int runBits = 14;
    static constexpr std::uint16_t endOfBlock = 0x80;
    // The bits taken in the low byte, the advance (with endOfBlock) in the high one; no whole code: nothing taken and
    // an advance past any block's end, so that one test sends the walk the slow way.
    std::array<std::uint16_t, 1 << runBits> runs{};

    void buildRuns() {
        for (std::uint32_t prefix = 0; prefix < (1u << runBits); ++prefix) {
            int at = 0, advance = 0;
            bool ended = false;
            while (!ended) {
                const std::uint32_t next = ((prefix << at) & ((1u << runBits) - 1)) >>
                                           (runBits - HuffmanTable::fastBits);
                const int bits = ac.length[next], extra = ac.symbol[next] & 15, run = ac.symbol[next] >> 4;
                if (bits == 0 || bits + extra > runBits - at) break;
                ended = extra == 0 && run != 15;
                // No block holds more: codes moving further are read one by one, which finds the damage.
                if (!ended && advance + (extra ? run + 1 : 16) >= 64) break;
                at += bits + extra;
                if (!ended) advance += extra ? run + 1 : 16;
            }
            if (at == 0) advance = 0x7F;
            runs[prefix] = static_cast<std::uint16_t>(at | (advance | (ended ? endOfBlock : 0)) << 8);
        }
    }

    static constexpr int startBits = 12;
    struct Start {
        std::uint8_t taken = 0;    // 0: the DC code and its extra bits are not all in the prefix
        std::uint8_t advance = 0;  // the coefficient index the AC codes move to, with endOfBlock when they end it
        std::int16_t difference = 0;
    };
    std::array<Start, 1 << startBits> starts{};

    /// From the two tables' definitions (16 counts, then the symbols); false for one that is no code.
    bool build(std::span<const std::uint8_t> dcDefinition, std::span<const std::uint8_t> acDefinition) {
        if (!dc.build(dcDefinition.data(), dcDefinition.data() + 16, dcDefinition.size() - 16) ||
            !ac.build(acDefinition.data(), acDefinition.data() + 16, acDefinition.size() - 16))
            return false;
        buildRuns();
        constexpr std::uint32_t mask = (1u << startBits) - 1;
        for (std::uint32_t prefix = 0; prefix <= mask; ++prefix) {
            const std::uint32_t head = prefix >> (startBits - HuffmanTable::fastBits);
            const int length = dc.length[head], size = dc.symbol[head];
            if (length == 0 || size > 11 || length + size > startBits) continue;
            int at = length + size;
            std::int32_t value = size ? static_cast<std::int32_t>((prefix >> (startBits - at)) & ((1u << size) - 1))
                                      : 0;
            if (size > 0 && value < (1 << (size - 1))) value -= (1 << size) - 1;
            int advance = 0;
            bool ended = false;
            while (!ended && at < startBits) {
                const std::uint32_t next = ((prefix << at) & mask) >> (startBits - HuffmanTable::fastBits);
                const int bits = ac.length[next], extra = ac.symbol[next] & 15, run = ac.symbol[next] >> 4;
                const int moved = extra ? run + 1 : 16;
                if (bits == 0 || bits + extra > startBits - at) break;
                if (extra != 0 || run == 15) {
                    if (1 + advance + moved >= 64) break;  // the block's last codes are read one by one
                    advance += moved;
                } else {
                    ended = true;
                }
                at += bits + extra;
            }
            starts[prefix] = {static_cast<std::uint8_t>(at),
                              static_cast<std::uint8_t>((1 + advance) | (ended ? BlockTables::endOfBlock : 0)),
                              static_cast<std::int16_t>(value)};
        }
        return true;
    }
};

/// The block tables of a DC and an AC table's definitions; none for one that is no code. The ones built last are
/// kept for the thread: a camera sends the same few tables with every frame, and building their look-ups costs
/// more than a tenth of the frame's walk.
std::shared_ptr<const BlockTables> blockTables(std::span<const std::uint8_t> dc, std::span<const std::uint8_t> ac) {
    struct Built {
        std::vector<std::uint8_t> dc, ac;
        std::shared_ptr<const BlockTables> tables;
    };
    constexpr std::size_t kept = 4;
    thread_local std::vector<Built> built;
    for (const auto& b : built)
        if (std::ranges::equal(b.dc, dc) && std::ranges::equal(b.ac, ac)) return b.tables;
    auto tables = std::make_shared<BlockTables>();
    if (!tables->build(dc, ac)) return nullptr;
    if (built.size() == kept) built.erase(built.begin());
    built.push_back({{dc.begin(), dc.end()}, {ac.begin(), ac.end()}, tables});
    return tables;
}

/// The block tables of the scan's components, in its order. Where a table the scan needs is missing, the standard
/// one takes its place, as decoders do for Motion-JPEG. False for a table that is no code.
bool prepareTables(const Frame& frame, const std::vector<Component>& scan,
                   std::vector<std::shared_ptr<const BlockTables>>& tables) {
    for (const auto& c : scan) {
        std::span<const std::uint8_t> dc = frame.dcDefinition[c.dcTable], ac = frame.acDefinition[c.acTable];
        if (dc.empty()) {
            if (c.dcTable > 1) return false;
            dc = c.dcTable == 0 ? std::span<const std::uint8_t>(dcLumaDefinition) : dcChromaDefinition;
        }
        if (ac.empty()) {
            if (c.acTable > 1) return false;
            ac = c.acTable == 0 ? std::span<const std::uint8_t>(acLumaDefinition) : acChromaDefinition;
        }
        auto built = blockTables(dc, ac);
        if (!built) return false;
        tables.push_back(std::move(built));
    }
    return true;
}

/// Passes over a block's AC codes. False for damage.
[[gnu::always_inline]] inline bool passAC(Window& w, Source& source, const BlockTables& tables, int k = 1) {
    while (k < 64) {
        const std::uint16_t codes = tables.runs[peek(w, source, BlockTables::runBits)];
        const int advance = (codes >> 8) & ~BlockTables::endOfBlock;
        if (k + advance < 64) {
            w.buffer <<= codes & 0xFF;  // within the bits peeked
            w.bits -= codes & 0xFF;
            if ((codes >> 8) & BlockTables::endOfBlock) break;
            k += advance;
            continue;
        }
        const int rs = decode(w, source, tables.ac);
        if (rs < 0) return false;
        const int run = rs >> 4, extra = rs & 15;
        if (extra == 0) {
            if (run != 15) break;  // end of block
            k += 16;
            continue;
        }
        skip(w, source, extra);
        k += run + 1;
    }
    return true;
}

/// Reads one block: its DC difference, and past its AC codes. False for damage.
[[gnu::always_inline]] inline bool walkBlock(Window& w, Source& source, const BlockTables& tables,
                                             std::int32_t& difference) {
    const BlockTables::Start start = tables.starts[peek(w, source, BlockTables::startBits)];
    if (start.taken) {
        w.buffer <<= start.taken;  // within the bits peeked
        w.bits -= start.taken;
        difference = start.difference;
        if (start.advance & BlockTables::endOfBlock) return true;
        return passAC(w, source, tables, start.advance);
    }
    // A DC code and extra bits longer than the look-up: a large step in level.
    const int size = decode(w, source, tables.dc);
    if (size < 0 || size > 11) return false;
    std::int32_t value = take(w, source, size);
    if (size > 0 && value < (1 << (size - 1))) value -= (1 << size) - 1;
    difference = value;
    return passAC(w, source, tables);
}

std::optional<double> walkScan(std::span<const std::uint8_t> jpeg, std::size_t at, const Frame& frame,
                               const std::vector<Component>& scan,
                               const std::vector<std::shared_ptr<const BlockTables>>& tables) {
    int hMax = 1, vMax = 1;
    for (const auto& c : frame.components) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    const Component& luma = frame.components.front();
    if (!frame.quantPresent[luma.quant]) return std::nullopt;
    const std::int32_t quant = frame.dcQuant[luma.quant];
    // The luma blocks inside the picture; an MCU's blocks past its edge are padding.
    const auto ceilDiv = [](long a, long b) { return static_cast<int>((a + b - 1) / b); };
    const int lumaColumns = ceilDiv(ceilDiv(static_cast<long>(frame.width) * luma.h, hMax), 8);
    const int lumaRows = ceilDiv(ceilDiv(static_cast<long>(frame.height) * luma.v, vMax), 8);
    const bool interleaved = scan.size() > 1;
    const int mcuColumns = interleaved ? ceilDiv(frame.width, 8L * hMax) : lumaColumns;
    const int mcuRows = interleaved ? ceilDiv(frame.height, 8L * vMax) : lumaRows;

    // The MCU's blocks in their order, laid out once, so that the walk per MCU is one flat loop.
    struct Slot {
        const BlockTables* tables;
        std::size_t component;  // in scan order
        int column, row;        // a luma block's place in its MCU; column -1: not luma
    };
    std::vector<Slot> slots;
    for (std::size_t i = 0; i < scan.size(); ++i) {
        const Component& c = scan[i];
        const int h = interleaved ? c.h : 1, v = interleaved ? c.v : 1;
        const bool isLuma = c.id == luma.id;
        for (int by = 0; by < v; ++by)
            for (int bx = 0; bx < h; ++bx) slots.push_back({tables[i].get(), i, isLuma ? bx : -1, by});
    }
    const int lumaH = interleaved ? luma.h : 1, lumaV = interleaved ? luma.v : 1;

    Source source{jpeg.data(), jpeg.size(), at};
    Window w;
    std::array<std::int64_t, 4> predictor{};
    std::uint64_t sum = 0;
    std::uint64_t blocks = 0;
    long untilRestart = frame.restartInterval;
    int nextRestart = 0;
    for (int my = 0; my < mcuRows; ++my) {
        for (int mx = 0; mx < mcuColumns; ++mx) {
            if (frame.restartInterval > 0 && untilRestart == 0) {
                if (!source.restart(w, nextRestart)) return std::nullopt;
                nextRestart = (nextRestart + 1) & 7;
                untilRestart = frame.restartInterval;
                predictor.fill(0);
            }
            --untilRestart;
            const int lumaColumn = mx * lumaH, lumaRow = my * lumaV;
            for (const Slot& slot : slots) {
                std::int32_t difference = 0;
                if (!walkBlock(w, source, *slot.tables, difference)) return std::nullopt;
                const std::int64_t dc = predictor[slot.component] += difference;
                if (slot.column < 0 || lumaColumn + slot.column >= lumaColumns || lumaRow + slot.row >= lumaRows)
                    continue;
                // As the 1/8-scale decode makes the block's one pixel.
                const std::int64_t level = ((dc * quant + 4) >> 3) + 128;
                sum += static_cast<std::uint64_t>(std::clamp<std::int64_t>(level, 0, 255));
                ++blocks;
            }
            if (source.overrun(w)) return std::nullopt;
        }
    }
    if (blocks == 0) return std::nullopt;
    return static_cast<double>(sum) / (static_cast<double>(blocks) * 255.0);
}

}  // namespace

std::optional<double> jpegDCMeanGrey(std::span<const std::uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
    Frame frame;
    std::size_t i = 2;
    while (i + 4 <= jpeg.size()) {
        if (jpeg[i] != 0xFF) return std::nullopt;
        const std::uint8_t marker = jpeg[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        const std::size_t length = segmentLength(jpeg, i + 2);
        if (length < 2 || i + 2 + length > jpeg.size()) return std::nullopt;
        const std::uint8_t* body = jpeg.data() + i + 4;
        const std::size_t n = length - 2;
        bool ok = true;
        switch (marker) {
            case 0xC0:
            case 0xC1: ok = frame.components.empty() && readFrame(frame, body, n); break;
            case 0xC4: ok = readTables(frame, body, n); break;
            case 0xDB: ok = readQuant(frame, body, n); break;
            case 0xDD:
                ok = n == 2;
                if (ok) frame.restartInterval = (body[0] << 8) | body[1];
                break;
            case 0xEE:  // Adobe: a transform of 0 on three components means RGB, not luma and chroma
                if (n >= 12 && std::memcmp(body, "Adobe", 5) == 0 && body[11] == 0) frame.adobeRGB = true;
                break;
            case 0xDA: {
                std::vector<Component> scan;
                std::vector<std::shared_ptr<const BlockTables>> tables;
                if (frame.components.empty() || isRGB(frame) || !readScan(frame, body, n, scan) ||
                    !prepareTables(frame, scan, tables))
                    return std::nullopt;
                return walkScan(jpeg, i + 2 + length, frame, scan, tables);
            }
            default:
                // Progressive, lossless, arithmetic coding and the rest of the frame kinds are not walked here.
                if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8) return std::nullopt;
                if (marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7)) return std::nullopt;
        }
        if (!ok) return std::nullopt;
        i += 2 + length;
    }
    return std::nullopt;
}

}  // namespace platform
