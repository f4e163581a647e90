#include "Kestrane/extras/WatchList.h"

#include <sys/stat.h>

#include "Kestrane/account/WatchLog.h"
#include "Kestrane/extras/JsonRecord.h"
#include "Kestrane/extras/KeptAside.h"
#include "Kestrane/extras/SecurityScopedBookmarks.h"
#include "Kestrane/extras/TripwireDecoy.h"
#include "Kestrane/extras/WatchPaths.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/system/DesktopEntry.h"

namespace vestagon {

using platform::Data;
using platform::Date;
using platform::Json;
using platform::Private;
using platform::UUID;

namespace {

constexpr char kNotAdded[] = "That couldn't be added. Try choosing it again.";
constexpr char kNotAnApp[] = "That isn't an app Vestagon can watch.";
constexpr char kItself[] = "Vestagon can't watch itself.";
constexpr char kNotPutThere[] = "The tripwire couldn't be put there. Choose another place.";
constexpr std::string_view kOwnPrefix = "com.quorix.vestagon";

std::string lowered(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string alreadyWatched(std::string_view name) { return "'" + std::string(name) + "' is already watched."; }

Json encodeTarget(const WatchTarget& t) {
    platform::JsonWriter w;
    w.add("addedAt", t.addedAt.secondsSince2001);
    if (t.bookmark) w.add("bookmark", platform::base64Encode(*t.bookmark));
    w.add("bundleID", t.bundleID);
    w.add("decoyFileName", t.decoyFileName);
    w.add("displayName", t.displayName);
    w.add("id", t.id.uuidString());
    w.add("kind", text(t.kind));
    if (t.lastSeenUsedDate) w.add("lastSeenUsedDate", t.lastSeenUsedDate->secondsSince2001);
    w.add("placeName", t.placeName);
    return std::move(w).json();
}

std::optional<WatchTarget> decodeTarget(const Json& object) {
    JsonRecord record(object);
    WatchTarget t;
    auto id = record.string("id", UUID::parse);
    auto kind = record.string("kind", watchKindStored);
    auto name = record.string("displayName");
    auto added = record.number("addedAt");
    t.bookmark = record.optionalString("bookmark", platform::base64Decode);
    auto used = record.optionalNumber("lastSeenUsedDate");
    t.bundleID = record.optionalString("bundleID");
    t.decoyFileName = record.optionalString("decoyFileName");
    t.placeName = record.optionalString("placeName");
    if (!record.ok()) return std::nullopt;
    t.id = *id;
    t.kind = *kind;
    t.displayName = std::move(*name);
    t.addedAt = Date::fromSince2001(*added);
    if (used) t.lastSeenUsedDate = Date::fromSince2001(*used);
    return t;
}

std::string parentPath(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::filesystem::path defaultFile() {
    auto folder = platform::applicationSupportFolder();
    (void)platform::makeFolder(folder);  // a failure shows at the first save
    return folder / "watch-list.json";
}

}  // namespace

WatchList::WatchList(std::optional<std::filesystem::path> file, std::optional<std::string> ownBundleID_,
                     std::shared_ptr<WatchBookmarking> bookmarks_, std::function<Date()> now)
    : bookmarks(std::move(bookmarks_)),
      fileURL(file ? *file : defaultFile()),
      ownBundleID(std::move(ownBundleID_)),
      now_(now ? std::move(now) : [] { return Date::now(); }) {
    load();
}

constinit platform::SharedInstance<WatchList> WatchList::instance{[] {
    return std::make_shared<WatchList>(std::nullopt, platform::Bundle::main().identifier(),
                                       std::make_shared<SecurityScopedBookmarks>());
}};

std::string WatchList::encode(const std::vector<WatchTarget>& list) {
    Json array = Json::array();
    for (const auto& t : list) array.push_back(encodeTarget(t));
    Json top = Json::object();
    top["targets"] = std::move(array);
    top["version"] = 1;
    // A slash is written escaped, as the list has always been written; "/" occurs only inside strings.
    std::string text = platform::dump(top);
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

std::optional<std::vector<WatchTarget>> WatchList::decode(std::string_view text, std::size_t* dropped) {
    auto json = platform::parseJson(text);
    if (!json || !json->is_object()) return std::nullopt;
    const Json* array = platform::findMember(*json, "targets");
    if (!array || !array->is_array()) return std::nullopt;
    std::vector<WatchTarget> out;
    std::size_t failed = 0;
    for (const auto& element : *array) {
        if (auto t = decodeTarget(element))
            out.push_back(std::move(*t));
        else
            ++failed;
    }
    if (dropped) *dropped = failed;
    return out;
}

void WatchList::load() {
    auto read = platform::readFile(fileURL, platform::maxRecordFileBytes);
    if (!read.ok()) {
        if (!read.missing()) {
            keepAsideBeforeSave_ = true;
            watchLog().error("watch list: {} can't be read; it is kept aside before the next save", Private(fileURL));
        }
        return;
    }
    std::size_t dropped = 0;
    auto list = decode(platform::stringFrom(*read.data), &dropped);
    if (!list || dropped > 0) {
        keepAsideBeforeSave_ = true;
        if (list)
            watchLog().error("watch list: {} items can't be read; the file is kept aside before the next save",
                             dropped);
        else
            watchLog().error("watch list: the file is not a list; it is kept aside before the next save");
    }
    if (list) targets.set(std::move(*list));
}

bool WatchList::save(const std::vector<WatchTarget>& list) {
    if (keepAsideBeforeSave_) {
        if (!keepAside(fileURL, "watch list")) return false;
        keepAsideBeforeSave_ = false;
    }
    auto written = platform::writeFileAtomically(fileURL, encode(list));
    if (!written.ok()) watchLog().error("watch list: not saved: {}", Private(written.message));
    return written.ok();
}

bool WatchList::commitAdd(std::vector<WatchTarget> next) {
    if (!save(next)) return false;
    targets.set(std::move(next));
    return true;
}

void WatchList::commit(std::vector<WatchTarget> next) {
    targets.set(std::move(next));
    (void)save(targets.get());  // save() logs a failed write
}

std::optional<std::string> WatchList::addFileOrFolder(const std::string& path) {
    std::string name = itemName(path);
    if (platform::isDesktopEntryPath(path)) return addAppAt(path);
    if (auto place = cloudPlace(path)) return cloudRefusal(*place, name);
    if (isWatched(path)) return alreadyWatched(name);

    // Linux has no packages: a directory is a folder, anything else (or an item that can't be read) a file.
    struct stat info {};
    bool folder = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    auto bookmark = bookmarks->bookmark(path, true);
    if (!bookmark) return kNotAdded;

    WatchTarget t;
    t.id = UUID::random();
    t.kind = folder ? WatchTarget::Kind::folder : WatchTarget::Kind::file;
    t.displayName = name;
    t.bookmark = std::move(*bookmark);
    t.placeName = itemName(parentPath(path));
    t.addedAt = now_();
    auto next = targets.get();
    next.push_back(std::move(t));
    if (!commitAdd(std::move(next))) return kNotAdded;
    return std::nullopt;
}

std::optional<std::string> WatchList::addAppAt(const std::string& path) {
    auto entry = platform::readDesktopEntry(path);
    if (!entry || entry->type != "Application" || entry->id.empty()) return kNotAnApp;
    std::string name = entry->name.empty() ? itemName(entry->id) : entry->name;
    return addApp(entry->id, name);
}

std::optional<std::string> WatchList::addApp(const std::string& bundleID, const std::string& name) {
    std::string id = lowered(bundleID);
    if (ownBundleID && lowered(*ownBundleID) == id) return kItself;
    if (id.starts_with(kOwnPrefix)) return kItself;
    if (id == "com.apple.finder") return "Finder can't be watched: it comes to the front all the time.";
    for (const auto& t : targets.get())
        if (t.bundleID && lowered(*t.bundleID) == id) return alreadyWatched(name);

    WatchTarget t;
    t.id = UUID::random();
    t.kind = WatchTarget::Kind::app;
    t.displayName = cleanName(name);
    t.bundleID = bundleID;
    t.addedAt = now_();
    auto next = targets.get();
    next.push_back(std::move(t));
    if (!commitAdd(std::move(next))) return kNotAdded;
    return std::nullopt;
}

std::optional<std::string> WatchList::createTripwire(const std::string& name, const std::string& folder) {
    auto made = tripwireFileName(name);
    if (auto* problem = std::get_if<TripwireNameProblem>(&made)) return std::string(message(*problem));
    std::string fileName = std::get<std::string>(made);
    std::string base = fileName.substr(0, fileName.size() - 4);
    if (auto place = cloudPlace(folder)) return cloudRefusal(*place, itemName(folder));
    auto folderBookmark = bookmarks->bookmark(folder, false);
    if (!folderBookmark) return kNotPutThere;

    bool started = bookmarks->startAccessing(folder);
    auto end = [&] {
        if (started) bookmarks->stopAccessing(folder);
    };
    std::string decoy = joined(folder, fileName);
    struct stat info {};
    if (::lstat(decoy.c_str(), &info) == 0) {
        end();
        return "There's already a file called '" + base + "' there. Choose another name or another place.";
    }
    if (!writeDecoy(folder, fileName)) {
        end();
        return kNotPutThere;
    }

    WatchTarget t;
    t.id = UUID::random();
    t.kind = WatchTarget::Kind::tripwire;
    t.displayName = cleanName(base);
    t.bookmark = std::move(*folderBookmark);
    t.decoyFileName = fileName;
    t.placeName = itemName(folder);
    t.addedAt = now_();
    auto next = targets.get();
    next.push_back(std::move(t));
    bool saved = commitAdd(std::move(next));
    if (!saved && cleanUpDecoy(folder, fileName) != DecoyCleanUp::deleted)
        watchLog().error("watch list: a decoy that was not listed could not be removed again");
    end();
    if (!saved) return kNotPutThere;
    return std::nullopt;
}

void WatchList::removeTarget(const UUID& id) {
    const auto& list = targets.get();
    auto first = std::find_if(list.begin(), list.end(), [&](const WatchTarget& t) { return t.id == id; });
    if (first == list.end()) return;
    if (first->kind == WatchTarget::Kind::tripwire && first->bookmark && first->decoyFileName) {
        if (!isDecoyFileName(*first->decoyFileName)) {
            watchLog().error(
                "watch list: a tripwire's stored decoy name is not one this program writes; nothing is deleted");
        } else if (auto folder = bookmarks->resolve(*first->bookmark)) {
            bool started = bookmarks->startAccessing(folder->path);
            auto cleaned = cleanUpDecoy(folder->path, *first->decoyFileName);
            if (cleaned != DecoyCleanUp::deleted && cleaned != DecoyCleanUp::missing)
                watchLog().error("watch list: a removed tripwire's decoy was left in its folder");
            if (started) bookmarks->stopAccessing(folder->path);
        }
    }
    auto next = targets.get();
    std::erase_if(next, [&](const WatchTarget& t) { return t.id == id; });
    commit(std::move(next));
}

void WatchList::markUsed(const UUID& id, Date date) {
    auto next = targets.get();
    auto it = std::find_if(next.begin(), next.end(), [&](const WatchTarget& t) { return t.id == id; });
    if (it == next.end()) return;
    it->lastSeenUsedDate = date;
    commit(std::move(next));
}

void WatchList::refreshBookmark(const UUID& id, const std::optional<Data>& bookmark) {
    auto next = targets.get();
    auto it = std::find_if(next.begin(), next.end(), [&](const WatchTarget& t) { return t.id == id; });
    if (it == next.end() || it->bookmark == bookmark) return;
    it->bookmark = bookmark;
    commit(std::move(next));
}

bool WatchList::isWatched(const std::string& path) const {
    std::string wanted = canonicalPath(path);
    for (const auto& t : targets.get()) {
        if ((t.kind != WatchTarget::Kind::file && t.kind != WatchTarget::Kind::folder) || !t.bookmark) continue;
        auto found = bookmarks->resolve(*t.bookmark);
        if (found && canonicalPath(found->path) == wanted) return true;
    }
    return false;
}

std::optional<std::string> WatchList::summary(const FeatureSet& features) const {
    std::size_t n = 0;
    for (const auto& t : targets.get()) {
        bool on = t.kind == WatchTarget::Kind::tripwire ? features.contains(DripFeature::tripwires)
                                                        : features.contains(DripFeature::watched);
        if (on) ++n;
    }
    if (n == 0) return std::nullopt;
    return std::to_string(n) + " watched";
}

std::size_t WatchList::hiddenCount(const FeatureSet& features) const {
    if (features.contains(DripFeature::watched)) return 0;
    std::size_t n = 0;
    for (const auto& t : targets.get())
        if (t.kind != WatchTarget::Kind::tripwire) ++n;
    return n;
}

}  // namespace vestagon
