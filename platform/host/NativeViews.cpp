#include "platform/host/NativeViews.h"

#include <map>

namespace platform::host {

namespace {
std::map<std::string, NativeViewFactory>& registry() {
    static std::map<std::string, NativeViewFactory> r;
    return r;
}
}  // namespace

void registerNativeView(const std::string& kind, NativeViewFactory factory) { registry()[kind] = std::move(factory); }

std::optional<NativeViewFactory> nativeViewFactory(const std::string& kind) {
    auto it = registry().find(kind);
    if (it == registry().end()) return std::nullopt;
    return it->second;
}

}  // namespace platform::host
