#pragma once
// The watch list page bound to the shared watch list and the service's feature switches: which saved
// targets are listed and how each row reads, every change behind the owner proof while the guard is on,
// the open panels for files and folders, for applications and for a tripwire's folder, the tripwire sheet,
// and which saved targets can no longer be found (checked when the page is shown and whenever a target's
// identity changes). Every change goes through the watch list, which saves it. Main actor.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kestrane/account/FeatureSet.h"
#include "Kestrane/extras/WatchTarget.h"
#include "Kestrane/views/extras/WatchListLayout.h"
#include "platform/ui/FilePanel.h"
#include "platform/ui/View.h"

namespace vestagon {

class KestraneStore;
class FeatureFlags;
class WatchList;

struct WatchListView {
    /// The installed panel and desktop entries; the objects are the caller's to set.
    WatchListView();

    std::shared_ptr<WatchList> list;
    std::shared_ptr<FeatureFlags> features;
    std::shared_ptr<KestraneStore> store;
    std::shared_ptr<platform::ui::FilePanel> panel;
    /// Whether an application with this identifier is installed.
    std::function<bool(const std::string&)> appInstalled;

    static constexpr const char* changeReason = "Change what Vestagon watches";
    static constexpr const char* changeSubtitle = "To change what Vestagon watches while it's on.";
    static constexpr const char* cantBeFound = "Can't be found. Remove it and add it again.";

    /// The rows of the targets listed under `features`, in stored order; `missing` holds id strings.
    static std::vector<WatchListLayout::Row> rows(const std::vector<WatchTarget>& targets, const FeatureSet& features,
                                                  const std::set<std::string>& missing);
    /// What the check of missing targets depends on: id, kind, bundle identifier and decoy name of each.
    static std::string missingKey(const std::vector<WatchTarget>& targets);
    /// The ids (as strings) of the targets that can't be found now.
    std::set<std::string> findMissing(const std::vector<WatchTarget>& targets) const;

    platform::ui::View body(platform::ui::ViewContext& ctx) const;
};

}  // namespace vestagon
