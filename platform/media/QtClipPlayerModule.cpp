// The clip player's Qt Multimedia side, built as a module of its own (libvestagon_clipplayer.so) that
// QtClipPlayer loads when the first clip is opened: the program itself links no Qt Multimedia library, so a
// guard at rest maps none of them. Only the three entry points below, and libvdpau's entry that keeps it quiet, are
// exported; the rest stays inside.
#include <QAudioDevice>
#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/ClipPlayer.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

QLoggingCategory::CategoryFilter earlierFilter = nullptr;
QtMessageHandler earlierHandler = nullptr;
/// Set once the media libraries are quieted: read by the decoders' threads.
std::atomic<bool> librariesQuiet = false;

/// Qt Multimedia's categories say nothing: what goes wrong with a clip reaches the program as its problem.
void quietMultimedia(QLoggingCategory* category) {
    if (earlierFilter) earlierFilter(category);
    if (!QLatin1String(category->categoryName()).startsWith(QLatin1String("qt.multimedia"))) return;
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg}) category->setEnabled(type, false);
}

/// Qt Multimedia's backends also write without a category: their codec lists as debug lines, and the sound
/// server's absence as a warning. The program writes no uncategorised lines of its own.
void quietUncategorised(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const bool uncategorised = !context.category || std::strcmp(context.category, "default") == 0;
    if (uncategorised &&
        (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QLatin1String("PulseAudioService:"))))
        return;
    earlierHandler(type, context, text);
}

/// The media libraries keep their own words (codec lists, sound server and hardware decoder probes) out of
/// the program's log, unless the developer's debug setting (VESTAGON_LOG_DEBUG=1) asks for them. Once, before
/// the first player loads them.
void quietMediaLibraries() {
    static const bool quiet = [] {
        if (qgetenv("VESTAGON_LOG_DEBUG") == "1") return false;
        av_log_set_level(AV_LOG_QUIET);
        if (qEnvironmentVariableIsEmpty("LIBVA_MESSAGING_LEVEL")) qputenv("LIBVA_MESSAGING_LEVEL", "0");
        earlierFilter = QLoggingCategory::installFilter(quietMultimedia);
        earlierHandler = qInstallMessageHandler(quietUncategorised);
        librariesQuiet = true;
        return true;
    }();
    (void)quiet;
}

// libvdpau's entry as its header declares it (the module builds without that header): VdpStatus is a C enum,
// a device and a function id are 32-bit integers.
namespace vdpau {
using Status = int;
using GetProcAddress = Status(std::uint32_t device, std::uint32_t function, void** pointer);
using DeviceCreateX11 = Status(void* display, int screen, std::uint32_t* device, GetProcAddress** getProcAddress);
constexpr Status noImplementation = 1;  // VDP_STATUS_NO_IMPLEMENTATION

/// Whether `folder` holds a driver file as libvdpau names them, libvdpau_<name><ending>: the one `name` gives,
/// else any but its tracing library.
bool holdsDriver(const std::filesystem::path& folder, const std::optional<std::string>& name,
                 const std::string& ending) {
    std::error_code error;
    if (name) return std::filesystem::exists(folder / ("libvdpau_" + *name + ending), error);
    const std::string prefix = "libvdpau_";
    const std::string tracing = prefix + "trace" + ending;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (file.size() > prefix.size() + ending.size() && file.starts_with(prefix) && file.ends_with(ending) &&
            file != tracing)
            return true;
    }
    return false;
}

/// Whether libvdpau (the file `library`) has a driver to open, by its own rules: the one $VDPAU_DRIVER names (it
/// ignores a name with a slash), else the X server's or "nvidia", so any; looked for as libvdpau_<name>.so.1 in
/// $VDPAU_DRIVER_PATH and in the vdpau folder beside libvdpau, then as libvdpau_<name>.so on the library path.
bool driverInstalled(const std::filesystem::path& library) {
    std::optional<std::string> name;
    if (const char* named = secure_getenv("VDPAU_DRIVER"); named && !std::strchr(named, '/')) name = named;
    std::vector<std::filesystem::path> folders;
    if (const char* path = secure_getenv("VDPAU_DRIVER_PATH")) folders.emplace_back(path);
    folders.push_back(library.parent_path() / "vdpau");
    for (const auto& folder : folders)
        if (holdsDriver(folder, name, ".so.1")) return true;
    std::vector<std::filesystem::path> libraryPath;
    if (const char* path = secure_getenv("LD_LIBRARY_PATH"))
        for (const auto& folder : QString::fromLocal8Bit(path).split(QLatin1Char(':'), Qt::SkipEmptyParts))
            libraryPath.emplace_back(folder.toStdString());
    for (const char* system : {"/lib", "/usr/lib"}) libraryPath.emplace_back(system);
    libraryPath.push_back(library.parent_path());
    for (const auto& folder : libraryPath)
        if (holdsDriver(folder, name, ".so")) return true;
    return false;
}

}  // namespace vdpau

class MultimediaClipPlayer final : public platform::ClipPlayer {
public:
    explicit MultimediaClipPlayer(const char* file) {
        // The FFmpeg backend plays what the program records; the choice is made before the first player.
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        quietMediaLibraries();
        player_ = std::make_unique<QMediaPlayer>();
        // Without a sound device the clip plays silently: an output with no device behind it must not be set.
        if (!QMediaDevices::audioOutputs().isEmpty()) {
            audio_ = std::make_unique<QAudioOutput>();
            player_->setAudioOutput(audio_.get());
        }
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                         [this](QMediaPlayer::Error, const QString& text) {
                             problem_ = text.isEmpty() ? "the clip cannot be played" : text.toStdString();
                         });
        player_->setSource(QUrl::fromLocalFile(QString::fromUtf8(file)));
    }

    ~MultimediaClipPlayer() override {
        player_->stop();
        if (audio_) player_->setAudioOutput(nullptr);
    }

    void play() override {
        if (problem_.empty()) player_->play();
    }
    void pause() override { player_->pause(); }
    State state() const override {
        if (player_->mediaStatus() == QMediaPlayer::EndOfMedia) return State::ended;
        return player_->playbackState() == QMediaPlayer::PlayingState ? State::playing : State::paused;
    }
    double position() const override { return static_cast<double>(player_->position()) / 1000.0; }
    double duration() const override { return static_cast<double>(player_->duration()) / 1000.0; }
    void seek(double seconds) override { player_->setPosition(static_cast<qint64>(seconds * 1000.0)); }
    std::string problem() const override { return problem_; }

    QMediaPlayer& mediaPlayer() { return *player_; }

private:
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> audio_;
    std::string problem_;
};

}  // namespace

#define VESTAGON_EXPORT extern "C" __attribute__((visibility("default")))

/// A player of the file (UTF-8 path), paused at its start; the caller owns it.
VESTAGON_EXPORT platform::ClipPlayer* vestagon_clip_player_new(const char* file) {
    return new MultimediaClipPlayer(file);
}

/// A view of a player's frames, a child of `parent`.
VESTAGON_EXPORT QWidget* vestagon_clip_video_new(QWidget* parent) { return new QVideoWidget(parent); }

/// Draws the frames of `player` (made by vestagon_clip_player_new) into `video` (by vestagon_clip_video_new).
VESTAGON_EXPORT void vestagon_clip_player_show(platform::ClipPlayer* player, QWidget* video) {
    static_cast<MultimediaClipPlayer*>(player)->mediaPlayer().setVideoOutput(static_cast<QVideoWidget*>(video));
}

// FFmpeg's VDPAU device, which the Qt backend probes for each clip, is made through libvdpau, and libvdpau
// writes "Failed to open VDPAU backend" straight to stderr when it finds no driver; it has no quiet setting. This
// definition comes first in the lookup of libavutil, which is loaded as the module's own dependency (the backend
// plugin loaded later shares it; the guard's own FFmpeg, for a clip's poster, loads after the player, and not at
// all for a missing clip, which loads no player): with the media libraries quieted and no driver installed it
// answers as libvdpau would, without the line; otherwise libvdpau answers, so a machine with a driver keeps its
// hardware decoding. The driver is looked for once.
// Unlike a stand-in driver chosen through libvdpau's variables, it needs no file of its own and leaves the
// environment of the programs the guard starts alone.
VESTAGON_EXPORT vdpau::Status vdp_device_create_x11(void* display, int screen, std::uint32_t* device,
                                                    vdpau::GetProcAddress** getProcAddress) {
    static auto* const next = reinterpret_cast<vdpau::DeviceCreateX11*>(::dlsym(RTLD_NEXT, "vdp_device_create_x11"));
    if (!next) return vdpau::noImplementation;
    static const bool installed = [] {
        Dl_info info{};
        return ::dladdr(reinterpret_cast<void*>(next), &info) == 0 || !info.dli_fname ||
               vdpau::driverInstalled(info.dli_fname);
    }();
    if (librariesQuiet && !installed) return vdpau::noImplementation;
    return next(display, screen, device, getProcAddress);
}
