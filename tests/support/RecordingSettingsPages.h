#pragma once
// Settings pages for tests: every page is a text naming it ("terms page", "account page", ...), every call
// is recorded with its arguments, and the actions the root hands to its screens are kept to be run later.
#include <string>
#include <vector>

#include "Kestrane/views/settings/SettingsPages.h"

namespace testsupport {

struct RecordingSettingsPages {
    /// "<name>" for each page made, with its arguments ("onboarding resume", "advanced unlocks").
    std::vector<std::string> made;
    /// The last actions the root handed over.
    vestagon::SettingsPages::Action termsDone, onboardingFinished, answerAdded, useSimpleView;
    vestagon::SettingsPages::Page advancedHome;
    int unlocksOpened = 0;
    int advancedViewUsed = 0;
    /// What the report maker answers: a sheet (true) or the mail opened at once (false).
    bool reportNeedsSheet = true;
    int reportsStarted = 0;

    vestagon::SettingsPages pages() {
        using platform::ui::Text;
        using platform::ui::View;
        using Action = vestagon::SettingsPages::Action;
        vestagon::SettingsPages p;
        p.termsGate = [this](Action done) {
            made.push_back("terms");
            termsDone = done;
            return Text("terms page");
        };
        p.onboarding = [this](bool resume, Action finished) {
            made.push_back(resume ? "onboarding resume" : "onboarding");
            onboardingFinished = finished;
            return Text("onboarding page");
        };
        p.addAnswer = [this](Action added) {
            made.push_back("add answer");
            answerAdded = added;
            return Text("add answer page");
        };
        p.replaceAnswer = [this](Action added) {
            made.push_back("replace answer");
            answerAdded = added;
            return Text("replace answer page");
        };
        p.advancedRoot = [this](vestagon::MainPane pane, Action useSimple, vestagon::SettingsPages::Page home) {
            made.push_back("advanced " + std::string(vestagon::text(pane)));
            useSimpleView = useSimple;
            advancedHome = home;
            return Text("advanced page");
        };
        auto page = [this](std::string name) {
            return [this, name] {
                made.push_back(name);
                return Text(name + " page");
            };
        };
        p.account = page("account");
        p.alerts = page("alerts");
        p.vault = page("vault");
        p.capture = page("capture");
        p.watchList = page("watch list");
        p.alarm = page("alarm");
        p.schedule = page("schedule");
        p.unlockLog = page("unlock log");
        p.report = [this](const std::function<void(std::function<View(Action)>)>& show) {
            ++reportsStarted;
            if (reportNeedsSheet) show([](Action close) { return View(platform::ui::Button("Close report", close)); });
        };
        p.openUnlocks = [this] { ++unlocksOpened; };
        p.useAdvancedView = [this] { ++advancedViewUsed; };
        return p;
    }
};

}  // namespace testsupport
