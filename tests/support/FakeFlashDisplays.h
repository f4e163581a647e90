#pragma once
// Screens for the screen flash in tests: a list to choose from and a record of what was lit.
#include <memory>
#include <vector>

#include "platform/media/FlashDisplays.h"

namespace testsupport {

class FakeFlashDisplays final : public platform::FlashDisplays {
public:
    std::vector<platform::DisplayInfo> list{{"eDP-1", true, true}};
    std::vector<std::size_t> shown;  // screen indexes, in order
    int orderedOut = 0;
    int lit = 0;  // windows shown and not yet ordered out

    std::vector<platform::DisplayInfo> screens() override { return list; }
    std::unique_ptr<platform::FlashWindow> showWhite(std::size_t index) override {
        if (index >= list.size()) return nullptr;
        shown.push_back(index);
        ++lit;
        return std::make_unique<Window>(*this);
    }

private:
    class Window final : public platform::FlashWindow {
    public:
        explicit Window(FakeFlashDisplays& owner) : owner_(owner) {}
        void orderOut() override {
            if (out_) return;
            out_ = true;
            ++owner_.orderedOut;
            --owner_.lit;
        }

    private:
        FakeFlashDisplays& owner_;
        bool out_ = false;
    };
};

}  // namespace testsupport
