#include "platform/system/SystemSettingsPages.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

const char* pageText(SettingsPage page) {
    switch (page) {
        case SettingsPage::loginItems: return "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";
        case SettingsPage::camera: return "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera";
        case SettingsPage::notifications: return "x-apple.systempreferences:com.apple.Notifications-Settings.extension";
    }
    return "";
}

// A scheme (a letter, then letters, digits, '+', '-' or '.'), a ':' and a rest without spaces.
bool parsesAsAddress(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    const bool schemeOk = std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '+' || c == '-' || c == '.';
    });
    const bool restOk = std::none_of(text.begin() + static_cast<std::ptrdiff_t>(colon), text.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c));
    });
    return schemeOk && restOk;
}

}  // namespace

std::optional<std::string> settingsPageAddress(SettingsPage page) {
    std::string text = pageText(page);
    if (!parsesAsAddress(text)) return std::nullopt;
    return text;
}

bool NoSystemSettingsPages::open(const std::string&) { return false; }

std::unique_ptr<SystemSettingsPages> makeSystemSettingsPages() {
    if (const SystemSettingsPagesMaker* maker = Installable<SystemSettingsPagesMaker>::installed()) return (*maker)();
    return std::make_unique<NoSystemSettingsPages>();
}

}  // namespace platform
