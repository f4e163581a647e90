#include "platform/media/QtClipPlayer.h"

#include "platform/foundation/Logger.h"

// The module's entry points (QtClipPlayerModule.cpp).
extern "C" {
platform::ClipPlayer* vestagon_clip_player_new(const char* file);
QWidget* vestagon_clip_video_new(QWidget* parent);
void vestagon_clip_player_show(platform::ClipPlayer* player, QWidget* video);
}

namespace platform {

namespace {

Logger& log() {
    static Logger logger("clips");
    return logger;
}

std::function<std::shared_ptr<ClipPlayer>(const std::filesystem::path&)>& installed() {
    static std::function<std::shared_ptr<ClipPlayer>(const std::filesystem::path&)> maker;
    return maker;
}

// clang-format off
#define VESTAGON_CLIP_MODULE_FUNCTIONS(X) X(vestagon_clip_player_new) X(vestagon_clip_video_new) X(vestagon_clip_player_show)
// clang-format on

struct Functions {
    VESTAGON_CLIP_MODULE_FUNCTIONS(VESTAGON_LIBRARY_SLOT)
};
Functions table;

/// The module: beside the program once installed, else where this build made it.
std::string modulePath() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        auto beside = program.parent_path() / VESTAGON_CLIP_PLAYER_MODULE_NAME;
        if (std::filesystem::is_regular_file(beside, error)) return beside.string();
    }
    return VESTAGON_CLIP_PLAYER_MODULE_BUILT;
}

LoadedLibrary& module() {
    // Kept once loaded: Qt Multimedia leaves its types and threads registered with the application.
    static LoadedLibrary clips(
        {.name = "clip player",
         .sonames = {modulePath()},
         .bind =
             [](const LoadedLibrary::Find& find) { return true VESTAGON_CLIP_MODULE_FUNCTIONS(VESTAGON_LIBRARY_BIND); },
         .unloadDelay = -1});
    return clips;
}

}  // namespace

std::shared_ptr<ClipPlayer> makeClipPlayer(const std::filesystem::path& file) {
    if (installed()) return installed()(file);
    return std::make_shared<QtClipPlayer>(file);
}

ScopedClipPlayers::ScopedClipPlayers(std::function<std::shared_ptr<ClipPlayer>(const std::filesystem::path&)> maker)
    : previous_(std::move(installed())) {
    installed() = std::move(maker);
}

ScopedClipPlayers::~ScopedClipPlayers() { installed() = std::move(previous_); }

QtClipPlayer::QtClipPlayer(const std::filesystem::path& file) : file_(file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        problem_ = "the clip file is missing";
        return;
    }
    module_.emplace(module());
    if (!module_->ok()) {
        problem_ = "clips can't be played here: the media player is not installed";
        log().error("clips: {}", Public(problem_));
        return;
    }
    player_.reset(table.vestagon_clip_player_new(file.c_str()));
}

QtClipPlayer::~QtClipPlayer() = default;

void QtClipPlayer::play() {
    if (player_ && problem().empty()) player_->play();
}

void QtClipPlayer::pause() {
    if (player_) player_->pause();
}

ClipPlayer::State QtClipPlayer::state() const { return player_ ? player_->state() : State::paused; }

double QtClipPlayer::position() const { return player_ ? player_->position() : 0; }

double QtClipPlayer::duration() const { return player_ ? player_->duration() : 0; }

void QtClipPlayer::seek(double seconds) {
    if (player_) player_->seek(seconds);
}

std::string QtClipPlayer::problem() const {
    if (!problem_.empty() || !player_) return problem_;
    std::string problem = player_->problem();
    if (!problem.empty() && !problemLogged_) {
        problemLogged_ = true;
        log().error("clips: a clip cannot be played: {}", Private(problem));
    }
    return problem;
}

QWidget* QtClipPlayer::makeVideoView(QWidget* parent) {
    LoadedLibrary::Use use(module());
    return use.ok() ? table.vestagon_clip_video_new(parent) : nullptr;
}

void QtClipPlayer::showIn(QWidget* videoView) {
    if (player_ && videoView) table.vestagon_clip_player_show(player_.get(), videoView);
}

}  // namespace platform
