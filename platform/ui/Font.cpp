#include "platform/ui/Font.h"

#include "platform/ui/FontCatalog.h"

namespace platform::ui {

double defaultSize(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle: return 26;
        case TextStyle::title: return 22;
        case TextStyle::title2: return 17;
        case TextStyle::title3: return 15;
        case TextStyle::headline: return 13;
        case TextStyle::subheadline: return 11;
        case TextStyle::body: return 13;
        case TextStyle::callout: return 12;
        case TextStyle::footnote:
        case TextStyle::caption:
        case TextStyle::caption2: return 10;
    }
    return 13;
}

Font Font::system(TextStyle style) {
    return {"", defaultSize(style), style == TextStyle::headline ? FontWeight::bold : FontWeight::regular, style};
}

constinit SharedInstance<FontCatalog> FontCatalog::instance{[] { return std::make_shared<FontCatalog>(); }};

void FontCatalog::add(FontFace face) {
    std::lock_guard lock(mutex_);
    auto name = face.postScriptName;
    faces_.insert_or_assign(std::move(name), std::move(face));
}

std::optional<FontFace> FontCatalog::face(std::string_view postScriptName) const {
    std::lock_guard lock(mutex_);
    auto it = faces_.find(postScriptName);
    if (it == faces_.end()) return std::nullopt;
    return it->second;
}

void FontCatalog::clear() {
    std::lock_guard lock(mutex_);
    faces_.clear();
}

}  // namespace platform::ui
