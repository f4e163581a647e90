#pragma once
// Qt widgets that stand for NativeView(kind, ...) in a view tree: a subsystem registers a factory for its
// kind once (a video player, for instance) and the host makes and updates the widget with the view.
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Environment.h"

namespace platform::host {

struct NativeViewFactory {
    std::function<QWidget*(QWidget* parent)> make;
    /// Called after every render with the view's parameters and the environment it is drawn in.
    std::function<void(QWidget* widget, const std::any& parameters, const ui::Environment& environment)> update;
};

void registerNativeView(const std::string& kind, NativeViewFactory factory);
std::optional<NativeViewFactory> nativeViewFactory(const std::string& kind);

}  // namespace platform::host
