#include "Kestrane/views/owner/ViewFocus.h"

#include "platform/runtime/Runtime.h"

namespace vestagon {

void takeFocusTwice(const platform::ui::Binding<bool>& focused) {
    focused.set(true);
    platform::runtime().loop().post([focused] { focused.set(true); });
}

}  // namespace vestagon
