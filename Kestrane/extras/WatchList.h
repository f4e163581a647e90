#pragma once
// The owner's watch list: the files, folders, applications and tripwires whose opening counts as a trigger
// while the guard is on, kept in watch-list.json.
//
// One shared instance lives for the process (shared()); tests make their own over a temporary file and
// substitute bookmarks. Every change publishes `targets` once and is saved before the operation returns. The
// operations the owner starts on a screen answer nothing when done, or the exact sentence to show; a refusal
// changes nothing, and so does an add whose save failed (it answers its failure sentence).
//
// On Linux an application is a desktop entry (a ".desktop" file); its identifier is the desktop-file id.
// The file is read once, leniently: a bad element is dropped. Data that would be lost (a file that can't be
// read, or elements dropped) is kept aside, once, before the first save writes over it.
//
// Main actor only; loading and saving are synchronous.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/account/FeatureSet.h"
#include "Kestrane/extras/WatchBookmarking.h"
#include "Kestrane/extras/WatchTarget.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/runtime/Published.h"

namespace vestagon {

class WatchList final : public platform::ObservableObject {
public:
    /// `file` none: watch-list.json in the Application Support folder (made when missing).
    WatchList(std::optional<std::filesystem::path> file, std::optional<std::string> ownBundleID,
              std::shared_ptr<WatchBookmarking> bookmarks, std::function<platform::Date()> now = nullptr);

    /// The default file, the program's own identifier, the live bookmarks.
    static platform::SharedInstance<WatchList> instance;
    static WatchList& shared() { return instance.get(); }

    platform::Published<std::vector<WatchTarget>> targets{this, {}};
    const std::shared_ptr<WatchBookmarking> bookmarks;
    const std::filesystem::path fileURL;
    const std::optional<std::string> ownBundleID;

    std::optional<std::string> addFileOrFolder(const std::string& path);
    /// A desktop entry of type Application.
    std::optional<std::string> addAppAt(const std::string& path);
    std::optional<std::string> addApp(const std::string& bundleID, const std::string& name);
    std::optional<std::string> createTripwire(const std::string& name, const std::string& folder);
    void removeTarget(const platform::UUID& id);
    void markUsed(const platform::UUID& id, platform::Date date);
    void refreshBookmark(const platform::UUID& id, const std::optional<platform::Data>& bookmark);

    bool isWatched(const std::string& path) const;
    std::optional<std::string> summary(const FeatureSet& features) const;
    std::size_t hiddenCount(const FeatureSet& features) const;

    /// The file's text for `targets`: sorted keys, "\/", no nulls, dates in seconds since 2001.
    static std::string encode(const std::vector<WatchTarget>& targets);
    /// Reads element by element; `dropped` counts the elements that failed. Not an object with a
    /// "targets" array: none.
    static std::optional<std::vector<WatchTarget>> decode(std::string_view text, std::size_t* dropped = nullptr);

private:
    void load();
    /// True when written.
    [[nodiscard]] bool save(const std::vector<WatchTarget>& list);
    /// An add: saves `next`, and publishes it only when it was saved. True when saved.
    bool commitAdd(std::vector<WatchTarget> next);
    /// Any other change: publishes `next` and saves it; a failed save is logged and the change stays.
    void commit(std::vector<WatchTarget> next);

    std::function<platform::Date()> now_;
    bool keepAsideBeforeSave_ = false;
};

}  // namespace vestagon
