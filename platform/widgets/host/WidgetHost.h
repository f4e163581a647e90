#pragma once
// The widget host: loads a widget plug-in from beside the program, and shows its first widget in one
// frameless window per family, kept below other windows and where the person last put it (a drag moves it,
// its context menu closes it; the host ends with its last window), with the entry of
// the widget's timeline that is due (TimelineScheduler). A reload request from the program asks every window
// for a new timeline, and the widget for the colour scheme it is drawn in (its program's appearance), which
// a --scheme given to the host overrides. The widget's links open through the desktop's handler for their scheme, and
// only the program's own scheme "vestagon:" is opened; it never runs a command line.
//
// Runs on the main thread with a QApplication and a LiveRuntime.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/widgets/WidgetBundle.h"

namespace platform::widgets {

struct WidgetHostOptions {
    std::vector<WidgetFamily> families{WidgetFamily::systemSmall};
    /// Show each family's preview snapshot instead of the live timeline.
    bool gallery = false;
    /// None: the desktop's colour scheme.
    std::optional<ui::ColorScheme> scheme;
    WidgetRenderingMode mode = WidgetRenderingMode::fullColor;
    /// The interface version asked of the plug-in.
    int interfaceVersion = widgetInterfaceVersion;
    /// After each drawing, the texts of every window are written here, one line per family (for tests).
    std::optional<std::filesystem::path> textsFile;
};

class WidgetHost {
public:
    explicit WidgetHost(WidgetHostOptions options);
    ~WidgetHost();
    WidgetHost(const WidgetHost&) = delete;
    WidgetHost& operator=(const WidgetHost&) = delete;

    /// Loads the plug-in at `path`; false (and logged) when it does not load, has no entry point, or does not
    /// speak the interface version.
    bool load(const std::filesystem::path& path);
    /// Opens the windows and starts their timelines (or shows the previews).
    void show();
    /// Writes a PNG per family to `folder` ("<family>-<light|dark>[-accented].png"), in the scheme asked for or
    /// both; false when one was not written.
    bool writeSnapshots(const std::filesystem::path& folder);
    /// Clicks the button of that title in the first window that has it, as the mouse would; false when none.
    bool click(const std::string& title);

    /// Writes the launcher's entry for the host at `program` ($XDG_DATA_HOME/applications/
    /// com.quorix.vestagon.widgets.desktop) when it is missing or says something else; false when it could
    /// not be written. A host run from a build folder leaves an installed copy's entry (InstalledCopy.h).
    static bool installLauncherEntry(const std::filesystem::path& program);
    /// Opens a widget link: "vestagon:" links through the desktop's default handler for the scheme, looked
    /// up off the main thread, whose end is logged; any other is refused and logged. False when refused.
    static bool openLink(const std::string& url);

    struct Shown;

private:
    void drawn();
    /// The scheme asked for: the host's option, else the widget's, else none (the desktop's).
    std::optional<ui::ColorScheme> wantedScheme() const;
    /// Draws every window in the scheme asked for now, when it changed.
    void followScheme();
    WidgetHostOptions options_;
    std::optional<ui::ColorScheme> scheme_;
    void* handle_ = nullptr;
    const StaticConfiguration* widget_ = nullptr;
    std::vector<std::shared_ptr<Shown>> shown_;
    std::unique_ptr<class ReloadWatch> watch_;
};

}  // namespace platform::widgets
