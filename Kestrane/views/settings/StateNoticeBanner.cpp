#include "Kestrane/views/settings/StateNoticeBanner.h"

#include "Kestrane/design/QuietButton.h"
#include "Kestrane/views/settings/CantReadBanner.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View StateNoticeBanner::body() const {
    return bannerCard({Text(text).font(Theme::subheadFont).foregroundColor(Theme::ink).fixedSize(false, true),
                       QuietButton{"OK", std::nullopt, [d = dismiss] {
                                       if (d) d();
                                   }}});
}

}  // namespace vestagon
