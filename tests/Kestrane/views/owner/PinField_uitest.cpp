// The PIN field in a real window: keys typed into its hidden field fill the dots, the sixth starts the check,
// and after a refusal the field is typeable again with the keyboard still in it.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <chrono>
#include <thread>

#include "Kestrane/views/owner/PinField.h"
#include "platform/host/Window.h"
#include "platform/ui/Inspector.h"
#include "tests/support/OffscreenUi.h"

namespace {

using namespace platform::ui;
using platform::Async;
using testsupport::drainEvents;
using testsupport::typeKeys;

/// Runs the event loop until `done` holds, for at most a second.
template <class F>
bool drainUntil(F done) {
    for (int i = 0; i < 200 && !done(); ++i) {
        drainEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

class PinFieldWindow : public testsupport::OffscreenUiTest {};

}  // namespace

TEST_F(PinFieldWindow, TypedDigitsAreCheckedAndARefusalLeavesTheFieldReadyWithTheKeyboard) {
    std::vector<std::string> checked;
    platform::host::Window window([&] {
        return View(vestagon::PinField{"Enter your Vestagon PIN", std::nullopt,
                                       [&checked](std::string digits) -> Async<std::optional<std::string>> {
                                           checked.push_back(digits);
                                           co_return std::string("Wrong PIN. Photo taken.");
                                       }})
            .padding(28)
            .frame({.width = 420});
    });
    window.activate();
    drainEvents();

    Inspector ui(window.graph());
    auto* field = qobject_cast<QLineEdit*>(window.widgetFor(ui.field("")->identity));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(drainUntil([&] { return field->hasFocus(); })) << "the field takes the keyboard when shown";

    typeKeys(field, "12a3-456");
    ASSERT_TRUE(drainUntil([&] { return ui.hasText("Wrong PIN. Photo taken."); }));
    EXPECT_EQ(checked, std::vector<std::string>{"123456"});
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->isEnabled());
    EXPECT_TRUE(drainUntil([&] { return field->hasFocus(); })) << "refocused after the refusal";

    // The next digit goes straight into the field and clears the sentence.
    typeKeys(field, "7");
    drainEvents();
    EXPECT_EQ(field->text(), "7");
    EXPECT_FALSE(ui.hasText("Wrong PIN. Photo taken."));
}
