#pragma once
// The brand typeface's files, registered with Qt at start so that fonts can ask for its faces by their
// PostScript names (platform/ui/FontCatalog.h). Without them texts fall back to the system sans-serif.
#include <filesystem>
#include <vector>

namespace platform::host {

/// ${VESTAGON_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vestagon}/fonts, where scripts/install-fonts puts them.
std::filesystem::path brandFontFolder();
/// share/vestagon/fonts of the installed program's prefix: `programFolder` is <prefix>/lib/vestagon.
std::filesystem::path installedBrandFontFolder(const std::filesystem::path& programFolder);

/// Registers every PlusJakartaSans_*.ttf of `folder` and records each face in the font catalogue. Needs a
/// QGuiApplication. Answers how many faces were registered; safe to call again.
int registerBrandFonts(const std::filesystem::path& folder);
/// The faces of the per-user cache, else those installed with the running program.
int registerBrandFonts();

/// Lets go of every font engine Qt keeps (the faces drawn with, their glyphs and shaping tables): a program
/// at rest with no window draws no text. Main thread; the faces stay registered.
void releaseFontCaches();

/// The PostScript name stored in a font file's name table (empty when it has none).
std::string postScriptName(const std::filesystem::path& fontFile);

}  // namespace platform::host
