#include "platform/system/RecentlyUsedList.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

constexpr qint64 kLargestList = 16 << 20;

std::optional<Date> isoDate(const QStringView text) {
    if (text.isEmpty()) return std::nullopt;
    QDateTime when = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!when.isValid()) return std::nullopt;
    return Date::fromSince1970(static_cast<double>(when.toMSecsSinceEpoch()) / 1000.0);
}

struct Cache {
    std::mutex mutex;
    std::string file;
    struct timespec modified {};
    off_t size = -1;
    std::map<std::string, Date> dates;
};

}  // namespace

std::filesystem::path recentlyUsedFile() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') return std::filesystem::path(data) / "recently-used.xbel";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "") / ".local/share/recently-used.xbel";
}

std::map<std::string, Date> readRecentlyUsed(const std::filesystem::path& file) {
    std::map<std::string, Date> out;
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly) || in.size() > kLargestList) return out;
    // What the file holds, not the cap: reading into a buffer of the cap costs 16 MiB on each look.
    QXmlStreamReader xml(in.read(std::min(in.size(), kLargestList)));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("bookmark")) continue;
        auto attributes = xml.attributes();
        QUrl url(attributes.value(QLatin1String("href")).toString());
        if (!url.isLocalFile()) continue;
        auto modified = isoDate(attributes.value(QLatin1String("modified")));
        auto visited = isoDate(attributes.value(QLatin1String("visited")));
        std::optional<Date> latest = modified;
        if (visited && (!latest || *visited > *latest)) latest = visited;
        if (!latest) continue;
        std::string path = url.toLocalFile().toStdString();
        auto& date = out[path];
        date = std::max(date, *latest);
    }
    return out;  // a list cut short by an error keeps what was read before it
}

std::optional<Date> recentlyUsedDate(const std::string& path) {
    static Cache cache;
    std::string file = recentlyUsedFile().string();
    struct stat info {};
    bool present = ::stat(file.c_str(), &info) == 0;
    std::lock_guard lock(cache.mutex);
    if (!present) return std::nullopt;
    if (cache.file != file || cache.size != info.st_size || cache.modified.tv_sec != info.st_mtim.tv_sec ||
        cache.modified.tv_nsec != info.st_mtim.tv_nsec) {
        cache.file = file;
        cache.size = info.st_size;
        cache.modified = info.st_mtim;
        cache.dates = readRecentlyUsed(file);
    }
    auto it = cache.dates.find(path);
    if (it == cache.dates.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform
