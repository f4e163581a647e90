// Rendering cost of the view tree and the Qt host, measured on the design gallery's page (every component
// of the design system, about 200 views): resolving and laying it out, and drawing it offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

#include "platform/host/BrandFonts.h"
#include "platform/host/QtTextMeasurer.h"
#include "platform/host/Window.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ViewGraph.h"
#include "tools/gallery/GalleryPages.h"

using namespace platform::ui;

namespace {

/// Resolve and layout only, with the font-free measure.
void BM_ResolveAndLayout(benchmark::State& state) {
    auto all = gallery::sections();
    ViewGraph graph([&] { return gallery::page(all); });
    for (auto _ : state) {
        graph.render();
        benchmark::DoNotOptimize(graph.root().frame);
    }
}
BENCHMARK(BM_ResolveAndLayout)->Unit(benchmark::kMillisecond);

/// Resolve and layout with the real fonts.
void BM_ResolveAndLayoutQtText(benchmark::State& state) {
    auto all = gallery::sections();
    ViewGraph graph([&] { return gallery::page(all); });
    graph.setMeasurer(std::make_shared<platform::host::QtTextMeasurer>());
    for (auto _ : state) {
        graph.render();
        benchmark::DoNotOptimize(graph.root().frame);
    }
}
BENCHMARK(BM_ResolveAndLayoutQtText)->Unit(benchmark::kMillisecond);

/// A window re-rendered after a change: render, widgets matched by identity, the page drawn at 2x.
void BM_WindowRenderAndDraw(benchmark::State& state) {
    auto all = gallery::sections();
    platform::host::Window window([&] { return gallery::page(all); },
                                  {.title = "bench", .colorScheme = ColorScheme::light});
    for (auto _ : state) {
        window.graph().setNeedsRender();
        QImage image = window.snapshot(2);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WindowRenderAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    platform::LiveRuntime runtime;
    platform::host::registerBrandFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
