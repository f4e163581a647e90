#include "platform/media/AudioSystem.h"

#include "platform/media/PulseAudioSystem.h"

namespace platform {

template <>
AudioSystem& Installable<AudioSystem>::live() {
    static PulseAudioSystem* live = new PulseAudioSystem();  // lives for the process, like its server connection
    return *live;
}

AudioSystem& audioSystem() { return Installable<AudioSystem>::current(); }

}  // namespace platform
