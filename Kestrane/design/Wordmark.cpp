#include "Kestrane/design/Wordmark.h"

#include "Kestrane/design/BrandMark.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View Wordmark::body() const {
    return HStack(VAlign::center, 8,
                  {BrandMark{24}, Text("Vestagon")
                                      .font(customFont(TextStyle::title3, JakartaWeight::extraBold, 19))
                                      .tracking(-0.3)
                                      .foregroundColor(Theme::ink)});
}

}  // namespace vestagon
