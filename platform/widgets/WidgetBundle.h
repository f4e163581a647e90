#pragma once
// The widgets a plug-in offers its host, and the one C entry point through which the host gets them.
//
// A plug-in (a shared library) defines
//
//     extern "C" const platform::widgets::WidgetBundle* vestagon_widget_bundle(int hostInterfaceVersion);
//
// answering its bundle for the interface version it was built against (widgetInterfaceVersion) and null
// for any other. Plug-in and host link the same shared build of platform/ui and platform/widgets, so the
// views a plug-in makes are drawn by the host as they are.
//
// Each widget is a static configuration: its kind, names, families and background, its provider with the
// entries made drawable (a view per entry), and the colour scheme it asks to be drawn in.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"
#include "platform/widgets/TimelineProvider.h"

namespace platform::widgets {

/// The version of this interface; a host asks for the one it was built with.
inline constexpr int widgetInterfaceVersion = 2;
/// The name of the entry point a plug-in exports.
inline constexpr const char* bundleEntryPointName = "vestagon_widget_bundle";
using BundleEntryPoint = const struct WidgetBundle* (*)(int hostInterfaceVersion);

/// An entry as the host sees it: from when it is shown, and its view (which reads the family and rendering
/// mode from the environment).
struct DrawableEntry {
    Date date;
    std::function<ui::View()> view;
};

struct StaticConfiguration {
    std::string kind;
    std::string displayName;
    std::string description;
    std::vector<WidgetFamily> supportedFamilies;
    /// Drawn behind the content, margins included.
    ui::ShapeStyle containerBackground;

    std::function<DrawableEntry(const TimelineContext&)> placeholder;
    std::function<void(const TimelineContext&, std::function<void(DrawableEntry)>)> snapshot;
    std::function<void(const TimelineContext&, std::function<void(Timeline<DrawableEntry>)>)> timeline;
    /// The scheme the widget is drawn in (its program's appearance), asked again at each reload; unset, or
    /// none: the desktop's.
    std::function<std::optional<ui::ColorScheme>()> colorScheme;

    /// A configuration over a typed provider; `content` makes the view of one entry.
    template <class Entry>
    static StaticConfiguration make(std::string kind, std::shared_ptr<const TimelineProvider<Entry>> provider,
                                    std::function<ui::View(const Entry&)> content) {
        StaticConfiguration c;
        c.kind = std::move(kind);
        auto drawable = [content](const Entry& e) {
            return DrawableEntry{e.date, [content, e] { return content(e); }};
        };
        c.placeholder = [provider, drawable](const TimelineContext& ctx) {
            return drawable(provider->placeholder(ctx));
        };
        c.snapshot = [provider, drawable](const TimelineContext& ctx, std::function<void(DrawableEntry)> done) {
            provider->getSnapshot(ctx, [done = std::move(done), drawable](Entry e) { done(drawable(e)); });
        };
        c.timeline = [provider, drawable](const TimelineContext& ctx,
                                          std::function<void(Timeline<DrawableEntry>)> done) {
            provider->getTimeline(ctx, [done = std::move(done), drawable](Timeline<Entry> t) {
                Timeline<DrawableEntry> out;
                out.policy = t.policy;
                for (const auto& e : t.entries) out.entries.push_back(drawable(e));
                done(std::move(out));
            });
        };
        return c;
    }
};

struct WidgetBundle {
    std::vector<StaticConfiguration> widgets;
};

}  // namespace platform::widgets
