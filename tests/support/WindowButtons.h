#pragma once
// The Qt widget that stands for a button of a host window's view tree. Header only.
#include <gtest/gtest.h>

#include <QWidget>

#include <string>

#include "platform/host/Window.h"
#include "platform/ui/Inspector.h"

namespace testsupport {

/// The widget of the button of that title, in the window or in a sheet over it; a failure when there is none.
inline QWidget* buttonTitled(platform::host::Window& window, const std::string& title) {
    const platform::ui::Node* b = platform::ui::Inspector(window.graph()).button(title);
    for (const auto* p : window.graph().presentations())
        if (!b) b = platform::ui::Inspector(window.graph(), p->identity).button(title);
    QWidget* w = b ? window.widgetFor(b->identity) : nullptr;
    if (!w) ADD_FAILURE() << "no button widget titled " << title;
    return w;
}

}  // namespace testsupport
