#include "Kestrane/views/advanced/live/DashboardFolders.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>

#include <utility>

#include "platform/media/V4L2CaptureSession.h"
#include "platform/system/DesktopFiles.h"
#include "platform/system/XdgAutostart.h"

namespace vestagon {

DashboardFolders::DashboardFolders(Readers readers)
    : readers_(std::move(readers)), watcher_(new QFileSystemWatcher(QCoreApplication::instance())) {
    for (const auto& folder : {readers_.devices, readers_.config})
        if (std::filesystem::is_directory(folder)) watcher_->addPath(QString::fromStdString(folder.string()));
    watchAutostart();
    QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged,
                     [this](const QString& folder) { folderChanged(folder.toStdString()); });
}

DashboardFolders::~DashboardFolders() { delete watcher_.data(); }

constinit platform::SharedInstance<DashboardFolders> DashboardFolders::instance{[] {
    return std::make_shared<DashboardFolders>(Readers{
        .devices = "/dev",
        .config = platform::DesktopFiles::configHome(),
        .login = [] { return platform::makeLoginItems()->status(); },
        .camera = [] { return platform::liveCaptureDevices()->authorizationStatus(platform::CaptureMedia::video); },
        .cameraFound = [] { return !platform::liveCaptureDevices()->devices(platform::CaptureMedia::video).empty(); }});
}};

// Without a watch every reading is fresh.
platform::LoginItemStatus DashboardFolders::login() {
    if ((!login_ || !watcher_) && readers_.login) login_ = readers_.login();
    return login_.value_or(platform::LoginItemStatus::notRegistered);
}

platform::CaptureAuthorization DashboardFolders::camera() {
    if ((!camera_ || !watcher_) && readers_.camera) camera_ = readers_.camera();
    return camera_.value_or(platform::CaptureAuthorization::notDetermined);
}

bool DashboardFolders::cameraFound() {
    if ((!cameraFound_ || !watcher_) && readers_.cameraFound) cameraFound_ = readers_.cameraFound();
    return cameraFound_.value_or(true);
}

void DashboardFolders::folderChanged(const std::filesystem::path& folder) {
    objectWillChange.send({});
    if (folder == readers_.devices) {
        camera_.reset();
        cameraFound_.reset();
        return;
    }
    login_.reset();
    watchAutostart();
}

void DashboardFolders::watchAutostart() {
    const auto autostart = QString::fromStdString((readers_.config / "autostart").string());
    if (watcher_ && !watcher_->directories().contains(autostart) &&
        std::filesystem::is_directory(autostart.toStdString()))
        watcher_->addPath(autostart);
}

}  // namespace vestagon
