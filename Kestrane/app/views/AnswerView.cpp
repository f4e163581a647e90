#include "Kestrane/app/views/AnswerView.h"

#include "Kestrane/app/views/UpdateDialog.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View AnswerView::body() const {
    View answer =
        Text(line).font(Theme::bodyFont).foregroundColor(Theme::ink).fixedSize(false, true).padding(Edge::top, 8);
    return UpdateDialog{.lines = {answer}, .button = "OK", .action = close}.body();
}

}  // namespace vestagon
