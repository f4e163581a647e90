#pragma once
// Tripwire decoys: the rules for a decoy's name, the decoy document (a small fixed RTF file), writing it
// into a folder without ever replacing anything there, and the clean-up that deletes it again only while it
// still looks like one. Used by the watch list (create, remove) and the watch monitor (write back).
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/Data.h"

namespace vestagon {

enum class TripwireNameProblem { empty, slashOrColon, leadingFullStop, tooLong };

/// "Give your decoy a name.", ...
std::string_view message(TripwireNameProblem problem);

/// The decoy's file name (the trimmed name, ".rtf"), or what is wrong with the name.
std::variant<std::string, TripwireNameProblem> tripwireFileName(std::string_view name);

/// A decoy file name read from the watch list is used only when it is one that tripwireFileName() gives:
/// a single path component ending in ".rtf".
bool isDecoyFileName(std::string_view fileName);

inline constexpr std::string_view decoyTitle = "Vestagon tripwire";

/// The 524 bytes of the decoy document.
const platform::Data& decoyRTF();

/// Writes the decoy as a new file `fileName` in `folder`, mode 0600. Nothing that is there is replaced, a
/// link (even a dangling one) included. A write that fails removes what it made. True when written.
[[nodiscard]] bool writeDecoy(const std::string& folder, const std::string& fileName);

/// What the clean-up did with the decoy `fileName` in `folder`.
enum class [[nodiscard]] DecoyCleanUp{deleted, missing, notADecoy, tooLarge, notAFile, unreadable, notDeleted};

/// Deletes the decoy when it is still a regular file under 65,536 bytes that holds decoyTitle; only the
/// file that was read is deleted.
DecoyCleanUp cleanUpDecoy(const std::string& folder, const std::string& fileName);

}  // namespace vestagon
