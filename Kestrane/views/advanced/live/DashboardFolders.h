#pragma once
// The dashboard's facts that only a change on disk changes: whether the autostart entry is in place and
// whether a camera opens. Each is read once, and again only after a watch on its folder saw a change there;
// the change is announced (objectWillChange), so that a dashboard that observes this shows a camera
// plugged in at once, and its minute boundary reads no file.
//
// The watch is the application's inotify watch (QFileSystemWatcher) on the main thread: the device folder,
// the configuration folder (it sees the autostart folder made) and the autostart folder. The file event
// source of the watched files is not used here: it reports every opening in a watched folder, which in the
// device folder is every process's opening of its null device, and it keeps a thread of its own.
//
// Needs a QCoreApplication; main actor.
#include <QPointer>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/foundation/SharedInstance.h"
#include "platform/media/CaptureSession.h"
#include "platform/runtime/Published.h"
#include "platform/system/LoginItems.h"

class QFileSystemWatcher;

namespace vestagon {

class DashboardFolders final : public platform::ObservableObject {
public:
    struct Readers {
        /// Where the video nodes appear.
        std::filesystem::path devices;
        /// The configuration folder that holds the autostart folder.
        std::filesystem::path config;
        std::function<platform::LoginItemStatus()> login;
        std::function<platform::CaptureAuthorization()> camera;
        /// Whether any camera is connected.
        std::function<bool()> cameraFound;
    };

    explicit DashboardFolders(Readers readers);
    ~DashboardFolders() override;
    DashboardFolders(const DashboardFolders&) = delete;
    DashboardFolders& operator=(const DashboardFolders&) = delete;

    /// The live folders and readers, made on first use.
    static platform::SharedInstance<DashboardFolders> instance;
    static DashboardFolders& shared() { return instance.get(); }

    platform::LoginItemStatus login();
    platform::CaptureAuthorization camera();
    bool cameraFound();

private:
    void folderChanged(const std::filesystem::path& folder);
    void watchAutostart();

    Readers readers_;
    // The application's child: it goes with the application, which may be before this object does.
    QPointer<QFileSystemWatcher> watcher_;
    std::optional<platform::LoginItemStatus> login_;
    std::optional<platform::CaptureAuthorization> camera_;
    std::optional<bool> cameraFound_;
};

}  // namespace vestagon
