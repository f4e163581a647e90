#include "Kestrane/design/SignalDot.h"

namespace vestagon {

using namespace platform::ui;

namespace {

constexpr StateKey<bool> kPulse{"pulse"};

}  // namespace

View SignalDot::body(ViewContext& ctx) const {
    auto pulse = ctx.state(kPulse, false);
    bool grown = pulse.get();
    View ring = Circle()
                    .stroke(color.opacity(0.5), 2)
                    .frame(size, size)
                    .scaleEffect(grown ? 2.6 : 1.0)
                    .opacity(grown ? 0.0 : 1.0)
                    .animation(Animation::easeOut(1.6).repeatForever(false));
    return ZStack({when(pulsing, ring), Circle().fill(color).frame(size, size)}).onAppear([pulse, p = pulsing] {
        if (p) pulse.set(true);
    });
}

}  // namespace vestagon
