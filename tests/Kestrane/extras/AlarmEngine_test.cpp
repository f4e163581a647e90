// The power alarm on virtual time, over a store of fakes: what sounds it, what stops it, the volume it
// holds and restores, the resume after a relaunch, and the stay-awake hold.
#include "Kestrane/extras/AlarmEngine.h"

#include <gtest/gtest.h>

#include "Kestrane/core/ExtrasLaunch.h"
#include "tests/support/FakeAudioSystem.h"
#include "tests/support/FakePowerAssertions.h"
#include "tests/support/FakePowerSources.h"
#include "tests/support/StoreTestBed.h"

namespace vestagon {
namespace {

using Purpose = KestraneStore::OwnerPurpose;
using Outcome = KestraneStore::ProofOutcome;

class AlarmEngineTest : public testsupport::StoreTestBed {
protected:
    testsupport::FakePowerSources power;
    testsupport::FakeAudioSystem audio;
    testsupport::FakePowerAssertions holds;
    testsupport::TempDir files;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(files / "defaults.json");
    std::shared_ptr<AlarmSettings> settings = std::make_shared<AlarmSettings>(defaults);
    std::shared_ptr<AlarmEngine> engine;
    platform::ScopedLogCapture log;
    int windowsOpened = 0;
    int windowsClosed = 0;

    void SetUp() override {
        auto& speakers = audio.add({.id = 7, .name = "speakers", .builtIn = true, .hasOutput = true});
        speakers.levels[0] = 0.3f;
        speakers.muted = 1;
        platform::SoundData tone{1, 8000, std::vector<float>(8000, 0.5f)};
        ASSERT_TRUE(platform::writeWavFile(files / "VestagonAlarm.wav", tone));
    }

    void startEngine(bool direct = true, std::filesystem::path sound = {}) {
        if (sound.empty()) sound = files / "VestagonAlarm.wav";
        engine = std::make_shared<AlarmEngine>(AlarmEngine::Options{defaults, &workspaceNotices, sound, direct});
        engine->openAlarm = [this] { ++windowsOpened; };
        engine->closeAlarm = [this] { ++windowsClosed; };
        startAlarmEngine(engine, store, settings);
        rt.runUntilIdle();
    }
    void allSwitchesOn() {
        settings->setUnplugged(true);
        settings->setLid(true);
        settings->setUnconfirmed(true);
    }
    float speakerLevel() { return audio.find(7)->levels[0]; }
    std::optional<std::uint32_t> speakerMute() { return audio.find(7)->muted; }
    std::vector<std::string> alarmLines() {
        std::vector<std::string> out;
        for (const auto& m : log.messages("watch"))
            if (m.rfind("alarm: ", 0) == 0) out.push_back(m);
        return out;
    }
    std::vector<std::string> triggerKinds() {
        std::vector<std::string> kinds;
        for (const auto& e : store->events.get())
            if (e.trigger) kinds.push_back(e.trigger->kind);
        return kinds;
    }
    UnlockEvent eventWith(std::optional<std::string> trigger, bool attemptOnly) {
        UnlockEvent e = store->events.get().empty() ? UnlockEvent{} : store->events.get().front();
        e.trigger = trigger ? std::optional<UnlockEvent::Trigger>(UnlockEvent::Trigger{*trigger, ""}) : std::nullopt;
        e.attemptOnly = attemptOnly;
        return e;
    }
    Outcome prove(Purpose purpose) {
        auto outcome = *runTask([&]() -> platform::Async<Outcome> {
            auto step = store->provePIN(auth->pin, purpose);
            co_return co_await step;
        });
        if (outcome.kind() != Outcome::Case::goOn) return outcome;
        return *runTask([&]() -> platform::Async<Outcome> {
            auto step = store->proveAnswer(auth->answer, purpose);
            co_return co_await step;
        });
    }
};

TEST_F(AlarmEngineTest, WithTheGuardOffNothingSoundsNothingIsRecordedOrLogged) {
    launchStore();
    allSwitchesOn();
    startEngine();
    power.set({.onAdapter = false, .lidClosed = true});
    store->unconfirmedUnlock(eventWith(std::nullopt, false));
    rt.runUntilIdle();
    EXPECT_EQ(engine->sounding.get(), std::nullopt);
    EXPECT_TRUE(store->events.get().empty());
    EXPECT_TRUE(alarmLines().empty());
    EXPECT_EQ(windowsOpened, 0);
}

TEST_F(AlarmEngineTest, PowerReadingChangesThatAreNoUnplugOrClosing) {
    struct Case {
        const char* name;
        bool battery;
        std::optional<bool> lid;
        testsupport::FakePowerSources::Change change;
        bool batteryAfter;
    };
    const Case cases[] = {
        {"no battery, then running on one: absent to battery is no unplug", false, false, {.onAdapter = false}, true},
        {"no lid state, then closed: absent to closed is no closing", true, std::nullopt, {.lidClosed = true}, true},
        {"the adapter plugged back in", true, false, {.onAdapter = true}, true},
        {"the lid opened", true, true, {.lidClosed = false}, true},
    };
    for (const auto& c : cases) {
        power.battery = c.battery;
        power.onAdapter = false;
        power.lidClosed = c.lid;
        armedStore();
        allSwitchesOn();
        startEngine();
        power.battery = c.batteryAfter;
        power.set(c.change);
        rt.runUntilIdle();
        EXPECT_EQ(engine->sounding.get(), std::nullopt) << c.name;
        EXPECT_TRUE(triggerKinds().empty()) << c.name;
    }
}

TEST_F(AlarmEngineTest, UnplugAndLidTogetherGiveOnePowerUnpluggedAlarmAtFullVolume) {
    armedStore();
    allSwitchesOn();
    startEngine();
    power.set({.onAdapter = false, .lidClosed = true});
    rt.runUntilIdle();
    EXPECT_EQ(engine->sounding.get(), "power-unplugged");
    EXPECT_EQ(defaults->stringForKey("alarm.sounding"), "power-unplugged");
    EXPECT_EQ(triggerKinds(), std::vector<std::string>{"power-unplugged"});
    EXPECT_EQ(alarmLines(), std::vector<std::string>{"alarm: power-unplugged"});
    EXPECT_EQ(windowsOpened, 1);
    ASSERT_TRUE(audio.playing());
    EXPECT_EQ(audio.playing()->device, 7u);
    EXPECT_EQ(speakerLevel(), 1.0f);
    EXPECT_EQ(speakerMute(), 0u);
    EXPECT_TRUE(defaults->dictionaryForKey("alarm.savedVolume")) << "kept with the sounding alarm";
}

TEST_F(AlarmEngineTest, ASecondTriggerWhileSoundingIsLoggedAndRecordedButTheFirstReasonStays) {
    armedStore();
    allSwitchesOn();
    startEngine();
    power.set({.onAdapter = false});
    rt.advance(10);  // the trigger's photos are taken
    power.set({.lidClosed = true});
    rt.runUntilIdle();
    EXPECT_EQ(engine->sounding.get(), "power-unplugged");
    EXPECT_EQ(alarmLines(), (std::vector<std::string>{"alarm: power-unplugged", "alarm: lid-closed"}));
    EXPECT_EQ(triggerKinds(), (std::vector<std::string>{"lid-closed", "power-unplugged"}));
    EXPECT_EQ(audio.played.size(), 1u) << "no second sound";
}

TEST_F(AlarmEngineTest, OnlyAPlainUnconfirmedUnlockSounds) {
    armedStore();
    allSwitchesOn();
    startEngine();
    store->unconfirmedUnlock(eventWith("idle-return", false));
    store->unconfirmedUnlock(eventWith(std::nullopt, true));
    EXPECT_EQ(engine->sounding.get(), std::nullopt);
    settings->setUnconfirmed(false);
    store->unconfirmedUnlock(eventWith(std::nullopt, false));
    EXPECT_EQ(engine->sounding.get(), std::nullopt);
    settings->setUnconfirmed(true);
    store->unconfirmedUnlock(eventWith(std::nullopt, false));
    EXPECT_EQ(engine->sounding.get(), "unconfirmed-unlock");
    EXPECT_TRUE(alarmLines().empty()) << "nothing is logged for an unconfirmed unlock";
}

TEST_F(AlarmEngineTest, AnUnplugWhileAnUnlockIsInHandSoundsForTheUnconfirmedUnlock) {
    armedStore();
    allSwitchesOn();
    startEngine();
    unlockInHand();
    power.set({.onAdapter = false});
    rt.runUntilIdle();
    EXPECT_EQ(engine->sounding.get(), "unconfirmed-unlock");
    EXPECT_EQ(triggerKinds(), std::vector<std::string>{"power-unplugged"});
}

TEST_F(AlarmEngineTest, AnOwnerProofStopsTheAlarmAndPutsTheVolumeBack) {
    armedStore();
    allSwitchesOn();
    startEngine();
    power.set({.lidClosed = true});
    rt.advance(10);
    ASSERT_EQ(engine->sounding.get(), "lid-closed");
    EXPECT_EQ(prove(Purpose::alarm).kind(), Outcome::Case::proved);
    EXPECT_EQ(engine->sounding.get(), std::nullopt);
    EXPECT_EQ(defaults->objectForKey("alarm.sounding"), std::nullopt);
    EXPECT_EQ(defaults->objectForKey("alarm.savedVolume"), std::nullopt);
    EXPECT_EQ(audio.playing(), nullptr);
    EXPECT_EQ(speakerLevel(), 0.3f);
    EXPECT_EQ(speakerMute(), 1u);
    EXPECT_EQ(windowsClosed, 1);
    EXPECT_FALSE(engine->keepsLoud());

    // A proof for another purpose stops a new alarm just the same; a stop while silent changes nothing.
    engine->sound("unconfirmed-unlock");
    EXPECT_EQ(prove(Purpose::history).kind(), Outcome::Case::proved);
    EXPECT_EQ(engine->sounding.get(), std::nullopt);
    auto writes = audio.writes.size();
    engine->stop();
    EXPECT_EQ(audio.writes.size(), writes);
    EXPECT_EQ(windowsClosed, 2);
}

TEST_F(AlarmEngineTest, ResumeAtLaunch) {
    struct Case {
        const char* name;
        bool armed;
        bool savedVolume;
        std::optional<std::string> sounding;
        float levelAfterStop;  // what stop() (or the launch, with the guard off) leaves
    };
    const Case cases[] = {
        {"guard on: the alarm comes back with its reason", true, false, "lid-closed", 0.3f},
        {"guard on, volume kept: the kept volume is restored, not the full one found", true, true, "lid-closed", 0.45f},
        {"guard off: the key goes and nothing sounds", false, false, std::nullopt, 0.3f},
        {"guard off, volume kept: it is put back at launch", false, true, std::nullopt, 0.45f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)defaults->setString("alarm.sounding", "lid-closed");
        if (c.savedVolume) {
            (void)defaults->setObject("alarm.savedVolume", SavedVolume{99, {{0, 0.45f}}, 1, "speakers"}.record());
            audio.find(7)->levels[0] = 1.0f;  // the crashed alarm left it at full
            audio.find(7)->muted = 0;
        } else {
            audio.find(7)->levels[0] = 0.3f;
            audio.find(7)->muted = 1;
        }
        freshInstall();  // the guard as the case says, not as the last case left it
        c.armed ? armedStore() : launchStore();
        startEngine();
        EXPECT_EQ(engine->sounding.get(), c.sounding);
        EXPECT_TRUE(triggerKinds().empty()) << "no trigger at a resume";
        EXPECT_TRUE(alarmLines().empty());
        if (c.armed) {
            EXPECT_EQ(speakerLevel(), 1.0f);
            engine->stop();
        } else {
            EXPECT_EQ(defaults->objectForKey("alarm.sounding"), std::nullopt);
        }
        EXPECT_EQ(speakerLevel(), c.levelAfterStop);
        EXPECT_EQ(speakerMute(), 1u);
        EXPECT_EQ(defaults->objectForKey("alarm.savedVolume"), std::nullopt);
    }
}

TEST_F(AlarmEngineTest, KeepLoudRaisesALoweredVolumeEachSecondInDirectBuildsOnly) {
    armedStore();
    allSwitchesOn();
    startEngine();
    engine->sound("power-unplugged");
    audio.find(7)->levels[0] = 0.1f;
    audio.find(7)->muted = 1;
    rt.advance(1.0);
    EXPECT_EQ(speakerLevel(), 1.0f);
    EXPECT_EQ(speakerMute(), 0u);
    engine->stop();

    audio.writes.clear();
    audio.reads = 0;
    startEngine(false);
    engine->sound("power-unplugged");
    rt.advance(3.0);
    EXPECT_TRUE(audio.playing()) << "the sound still plays";
    engine->stop();
    EXPECT_TRUE(audio.writes.empty());
    EXPECT_FALSE(engine->keepsLoud());
}

TEST_F(AlarmEngineTest, WakeRestartsAStoppedSoundRaisesTheVolumeAndReopensTheWindow) {
    armedStore();
    allSwitchesOn();
    startEngine();
    engine->sound("lid-closed");
    audio.cutOff();  // the sound stopped during sleep
    audio.find(7)->levels[0] = 0.2f;
    workspaceNotices.post(platform::workspace_notice::didWake);
    EXPECT_EQ(audio.played.size(), 2u);
    EXPECT_TRUE(audio.playing());
    EXPECT_EQ(speakerLevel(), 1.0f);
    EXPECT_EQ(windowsOpened, 2);

    // A sound still playing is left alone.
    workspaceNotices.post(platform::workspace_notice::didWake);
    EXPECT_EQ(audio.played.size(), 2u);
    EXPECT_EQ(windowsOpened, 3);
}

TEST_F(AlarmEngineTest, StayAwakeIsHeldExactlyWhileTheGuardIsOnAndTheSwitchIsOn) {
    launchStore();
    startEngine();
    EXPECT_FALSE(engine->holdsStayAwake());
    settings->setStayAwake(true);
    rt.runUntilIdle();
    EXPECT_FALSE(engine->holdsStayAwake()) << "guard off";
    store->turnOn(ArmSource::owner());
    rt.runUntilIdle();
    ASSERT_EQ(holds.held.size(), 1u);
    EXPECT_EQ(holds.held.begin()->second, "Vestagon is on");
    settings->setStayAwake(false);
    rt.runUntilIdle();
    EXPECT_TRUE(holds.held.empty());

    holds.refuse = true;
    settings->setStayAwake(true);
    rt.runUntilIdle();
    EXPECT_FALSE(engine->holdsStayAwake());
    holds.refuse = false;
    settings->setStayAwake(true);  // the next change tries again
    rt.runUntilIdle();
    EXPECT_TRUE(engine->holdsStayAwake());
    EXPECT_EQ(holds.taken, 2);
}

TEST_F(AlarmEngineTest, TheLidPollRunsWhileOnWithTheLidSwitchAndALid) {
    launchStore();
    settings->setLid(true);
    startEngine();
    EXPECT_FALSE(engine->watcher().pollsLid());
    store->turnOn(ArmSource::owner());
    rt.runUntilIdle();
    EXPECT_TRUE(engine->watcher().pollsLid());
    settings->setLid(false);
    rt.runUntilIdle();
    EXPECT_FALSE(engine->watcher().pollsLid());
    power.lidClosed = std::nullopt;
    settings->setLid(true);
    rt.runUntilIdle();
    EXPECT_FALSE(engine->watcher().pollsLid()) << "no lid state: no poll";
}

TEST_F(AlarmEngineTest, ASoundThatCantBeReadOrPlayedStillCountsAsSounding) {
    armedStore();
    startEngine(true, files / "missing.wav");
    engine->sound("power-unplugged");
    EXPECT_EQ(engine->sounding.get(), "power-unplugged");
    EXPECT_EQ(windowsOpened, 1);
    EXPECT_EQ(speakerLevel(), 1.0f);
    EXPECT_TRUE(log.contains("alarm: the sound couldn't be read"));
    engine->stop();

    audio.playFails = true;
    startEngine();
    engine->sound("lid-closed");
    EXPECT_EQ(engine->sounding.get(), "lid-closed");
    EXPECT_TRUE(log.contains("alarm: the sound couldn't be played"));
    EXPECT_EQ(windowsOpened, 2);
}

TEST_F(AlarmEngineTest, AWindowClosureLeftUnsetIsLoggedOnce) {
    armedStore();
    startEngine();
    engine->openAlarm = nullptr;
    engine->sound("lid-closed");
    engine->stop();
    engine->sound("lid-closed");
    int lines = 0;
    for (const auto& m : log.messages("watch")) lines += m == "alarm: no alarm window to open";
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace vestagon
