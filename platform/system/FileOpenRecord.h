#pragma once
// When files were last opened, as the live file-event source saw it, and the program's own openings that it
// must not count. Shared by the event source (which writes it on its reading thread) and the last-used
// reads of the open detection (on the event queue); safe from any thread.
//
//   platform::noteOwnFileOpen(path);       // before the program opens a watched file itself
//   int fd = ::open(path.c_str(), ...);
//
// An own opening is forgotten when the source has seen it, or after two seconds.
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

namespace platform {

/// The program is about to open `path` itself: its next opening is not someone else's.
void noteOwnFileOpen(const std::string& path);
/// True, and the note used up, when an opening of `path` seen now was the program's own.
bool takeOwnFileOpen(const std::string& path);

/// Somebody opened the file at `path` at `when`.
void noteFileOpened(const std::string& path, Date when);
/// The last opening seen of the file at `path`; none when none was seen while the source ran.
std::optional<Date> lastFileOpening(const std::string& path);

/// Forgets everything (tests).
void resetFileOpenRecord();

}  // namespace platform
