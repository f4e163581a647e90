#include "platform/host/BrandFonts.h"

#include <QFontDatabase>
#include <QRawFont>

#include <cstdlib>
#include <map>

#include "platform/ui/FontCatalog.h"

namespace platform::host {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

unsigned be16(const QByteArray& b, qsizetype at) {
    if (at + 2 > b.size()) return 0;
    return (static_cast<unsigned>(static_cast<unsigned char>(b[at])) << 8) | static_cast<unsigned char>(b[at + 1]);
}

/// The PostScript name (name id 6) from a font's 'name' table.
std::string nameRecord6(const QByteArray& table) {
    unsigned count = be16(table, 2), stringOffset = be16(table, 4);
    for (unsigned i = 0; i < count; ++i) {
        qsizetype rec = 6 + static_cast<qsizetype>(i) * 12;
        unsigned platform = be16(table, rec), nameId = be16(table, rec + 6);
        unsigned length = be16(table, rec + 8), offset = be16(table, rec + 10);
        if (nameId != 6) continue;
        qsizetype start = static_cast<qsizetype>(stringOffset) + offset;
        if (start + length > table.size()) continue;
        QByteArray raw = table.mid(start, length);
        if (platform == 3 || platform == 0) {  // UTF-16 big-endian
            std::string out;
            for (qsizetype k = 0; k + 1 < raw.size(); k += 2) {
                unsigned c = be16(raw, k);
                if (c < 0x80) out.push_back(static_cast<char>(c));
            }
            return out;
        }
        return raw.toStdString();
    }
    return {};
}

/// Each registered face's file and Qt's id for it.
std::map<std::string, int>& registered() {
    static std::map<std::string, int> faces;
    return faces;
}

}  // namespace

std::filesystem::path brandFontFolder() {
    std::filesystem::path cache;
    if (!env("VESTAGON_CACHE").empty())
        cache = env("VESTAGON_CACHE");
    else if (!env("XDG_CACHE_HOME").empty())
        cache = std::filesystem::path(env("XDG_CACHE_HOME")) / "vestagon";
    else
        cache = std::filesystem::path(env("HOME")) / ".cache" / "vestagon";
    return cache / "fonts";
}

std::filesystem::path installedBrandFontFolder(const std::filesystem::path& programFolder) {
    return programFolder.parent_path().parent_path() / "share" / "vestagon" / "fonts";
}

std::string postScriptName(const std::filesystem::path& fontFile) {
    QRawFont raw(QString::fromStdString(fontFile.string()), 12);
    if (!raw.isValid()) return {};
    return nameRecord6(raw.fontTable("name"));
}

int registerBrandFonts(const std::filesystem::path& folder) {
    auto& done = registered();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return 0;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        auto name = entry.path().filename().string();
        if (name.rfind("PlusJakartaSans_", 0) != 0 || entry.path().extension() != ".ttf") continue;
        if (name.find("Italic") != std::string::npos) continue;
        auto file = entry.path().string();
        if (done.count(file)) {
            ++count;
            continue;
        }
        int id = QFontDatabase::addApplicationFont(QString::fromStdString(file));
        if (id < 0) continue;
        QRawFont raw(QString::fromStdString(file), 12);
        std::string ps = nameRecord6(raw.fontTable("name"));
        if (ps.empty()) continue;
        auto families = QFontDatabase::applicationFontFamilies(id);
        std::string family = families.isEmpty() ? raw.familyName().toStdString() : families.first().toStdString();
        // The weight class of the OS/2 table; the raw font's own answer does not tell medium from regular.
        unsigned weightClass = be16(raw.fontTable("OS/2"), 4);
        if (weightClass < 100 || weightClass > 900) weightClass = 400;
        ui::FontCatalog::shared().add({ps, family, static_cast<ui::FontWeight>(weightClass)});
        done.emplace(file, id);
        ++count;
    }
    return count;
}

void releaseFontCaches() {
    // Qt empties its cache of font engines whenever the application's fonts change, and has no other public
    // way to: the faces are registered again, under new ids, and loaded anew by the next window.
    for (auto& [file, id] : registered()) {
        QFontDatabase::removeApplicationFont(id);
        id = QFontDatabase::addApplicationFont(QString::fromStdString(file));
    }
}

int registerBrandFonts() {
    if (int faces = registerBrandFonts(brandFontFolder())) return faces;
    std::error_code ec;
    auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? 0 : registerBrandFonts(installedBrandFontFolder(program.parent_path()));
}

}  // namespace platform::host
