#include "platform/media/AudioSystem.h"

#include "platform/media/PulseAudioSystem.h"

namespace platform {

namespace {

AudioSystem*& installed() {
    static AudioSystem* system = nullptr;
    return system;
}

}  // namespace

AudioSystem& audioSystem() {
    if (AudioSystem* system = installed()) return *system;
    static PulseAudioSystem* live = new PulseAudioSystem();  // lives for the process, like its server connection
    return *live;
}

ScopedAudioSystem::ScopedAudioSystem(AudioSystem& system) : previous_(installed()) { installed() = &system; }

ScopedAudioSystem::~ScopedAudioSystem() { installed() = previous_; }

}  // namespace platform
