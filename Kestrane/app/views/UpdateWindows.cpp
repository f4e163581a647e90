#include "Kestrane/app/views/UpdateWindows.h"

#include "Kestrane/app/Updates.h"
#include "Kestrane/app/views/UpdateRequiredView.h"

namespace vestagon {

void addUpdateWindows(WindowManager::Makers& makers) {
    makers.updateRequired = [] { return platform::ui::View(UpdateRequiredView{.update = updateRequiredAction()}); };
}

}  // namespace vestagon
