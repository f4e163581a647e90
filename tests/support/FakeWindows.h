#pragma once
// Recording windows for the window manager's tests: no Qt, no screen. Each window made is kept in
// `made` (also after it closed), with what was done to it.
//
//     testsupport::FakeWindows windows;
//     WindowManager wm(store, defaults, windows.maker(), makers, questions);
//     wm.openAlarm();
//     windows.last()->userClose();        // the person's close, which shouldClose may refuse
#include <memory>
#include <string>
#include <vector>

#include "platform/host/ManagedWindow.h"

namespace testsupport {

/// What was done to one window; it outlives the window, so that tests can look at closed ones.
struct FakeWindow {
    platform::host::ManagedWindowSpec spec;
    bool visible = false;
    bool key = false;
    bool floating = false;
    bool closed = false;
    bool closeButtonHidden = false;
    int presented = 0;
    int sheetsEnded = 0;
    bool sheetOpen = false;
    /// The window while the manager keeps it; none once it was released.
    platform::host::ManagedWindow* live = nullptr;

    /// The person closes the window (close button): refused when shouldClose says no. True when it closed.
    bool userClose() {
        if (!live || closed) return false;
        if (live->shouldClose && !live->shouldClose()) return false;
        live->close();
        return true;
    }
};

class FakeManagedWindow final : public platform::host::ManagedWindow {
public:
    explicit FakeManagedWindow(std::shared_ptr<FakeWindow> r) : r_(std::move(r)) { r_->live = this; }
    ~FakeManagedWindow() override { r_->live = nullptr; }

    void present(bool floating) override {
        r_->floating = floating;
        r_->visible = true;
        r_->key = true;
        ++r_->presented;
    }
    void close() override {
        if (r_->closed) return;
        r_->closed = true;
        r_->visible = false;
        if (willClose) willClose();
        r_->key = false;
    }
    bool isVisible() const override { return r_->visible; }
    bool isKey() const override { return r_->key; }
    void makeKeyAndOrderFront() override { r_->key = true; }
    void setCloseButtonHidden(bool hidden) override { r_->closeButtonHidden = hidden; }
    void endSheets() override {
        ++r_->sheetsEnded;
        r_->sheetOpen = false;
    }
    bool hasSheet() const override { return r_->sheetOpen; }

private:
    std::shared_ptr<FakeWindow> r_;
};

class FakeWindows {
public:
    std::vector<std::shared_ptr<FakeWindow>> made;

    platform::host::ManagedWindowMaker maker() {
        return [this](platform::host::ManagedWindowSpec spec) {
            auto record = std::make_shared<FakeWindow>();
            record->spec = std::move(spec);
            made.push_back(record);
            return std::make_unique<FakeManagedWindow>(record);
        };
    }
    FakeWindow* last() const { return made.empty() ? nullptr : made.back().get(); }
    /// The windows made with that title, oldest first.
    std::vector<FakeWindow*> titled(const std::string& title) const {
        std::vector<FakeWindow*> found;
        for (const auto& w : made)
            if (w->spec.title == title) found.push_back(w.get());
        return found;
    }
};

}  // namespace testsupport
