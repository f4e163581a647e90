#include "platform/media/PulseLibrary.h"

namespace platform::pulse {

namespace {

Functions table;

}  // namespace

LoadedLibrary& library() {
    static LoadedLibrary pulse(
        {.name = "sound server",
         .sonames = {VESTAGON_SONAME_PULSE, VESTAGON_SONAME_PULSE_SIMPLE},
         .bind = [](const LoadedLibrary::Find& find) { return true VESTAGON_PULSE_FUNCTIONS(VESTAGON_LIBRARY_BIND); }});
    return pulse;
}

const Functions& fn() { return table; }

}  // namespace platform::pulse
