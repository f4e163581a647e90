#pragma once
// The custom faces the process can draw, by PostScript name. The host fills it at start from the font
// files it registers; code that picks a face by name asks it whether the face is there.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/SharedInstance.h"
#include "platform/ui/Font.h"

namespace platform::ui {

struct FontFace {
    std::string postScriptName;
    std::string family;
    FontWeight weight = FontWeight::regular;
    bool operator==(const FontFace&) const = default;
};

class FontCatalog {
public:
    /// The process's catalogue.
    static SharedInstance<FontCatalog> instance;
    static FontCatalog& shared() { return instance.get(); }

    void add(FontFace face);
    std::optional<FontFace> face(std::string_view postScriptName) const;
    bool has(std::string_view postScriptName) const { return face(postScriptName).has_value(); }
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<std::string, FontFace, std::less<>> faces_;
};

}  // namespace platform::ui
