#include "platform/media/PulseLibrary.h"

namespace platform::pulse {

namespace {

Functions table;

}  // namespace

LoadedLibrary& library() {
    static LoadedLibrary pulse(
        {.name = "sound server",
         .sonames = {"libpulse.so.0", "libpulse-simple.so.0"},
         .bind = [](const LoadedLibrary::Find& find) { return true VESTAGON_PULSE_FUNCTIONS(VESTAGON_LIBRARY_BIND); }});
    return pulse;
}

const Functions& fn() { return table; }

}  // namespace platform::pulse
