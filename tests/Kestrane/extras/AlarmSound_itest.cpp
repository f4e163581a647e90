// The alarm on a real sound server: a private PulseAudio with two null sinks, "usb" (the default) and
// "speakers" (form factor internal). The sound loops on the built-in sink past its own length, the volume
// goes to full and comes back exactly, keep-loud undoes a lowered volume; without a server the alarm still
// sounds, with its error line and its window.
#include "Kestrane/extras/AlarmEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "platform/foundation/Logger.h"
#include "platform/media/PulseAudioSystem.h"
#include "tests/support/LiveLoop.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempDir.h"

namespace vestagon {
namespace {

class AlarmSoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus = new testsupport::PrivateBus();
        testsupport::ensureLiveRuntime();
        auto dir = bus->folder();
        std::filesystem::create_directories(dir / "run");
        std::filesystem::create_directories(dir / "home");
        socket = (dir / "run" / "native").string();
        std::ofstream(dir / "server.pa")
            << "load-module module-null-sink sink_name=usb\n"
            << "load-module module-null-sink sink_name=speakers sink_properties=device.form_factor=internal\n"
            << "set-default-sink usb\n"
            << "load-module module-native-protocol-unix socket=" << socket << " auth-anonymous=1\n";
        server = bus->startService({"pulseaudio", "-n", "-F", (dir / "server.pa").string(), "--daemonize=no",
                                    "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr"},
                                   {{"HOME", (dir / "home").string()}, {"XDG_RUNTIME_DIR", (dir / "run").string()}});
        testsupport::waitUntil([] { return std::filesystem::exists(socket); }, 10);
    }
    static void TearDownTestSuite() {
        delete bus;  // stops the server
        bus = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(socket)) << bus->serviceLog(server);
        platform::SoundData tone{2, 44100, std::vector<float>(2 * 8820, 0.25f)};  // 0.2 s
        ASSERT_TRUE(platform::writeWavFile(files / "alarm.wav", tone));
        pactl("set-sink-volume speakers 40% 20%");
        pactl("set-sink-mute speakers 1");
    }

    /// Runs pactl against the private server; its output.
    static std::string pactl(const std::string& args) {
        std::string command = "PULSE_SERVER=unix:" + socket + " pactl " + args + " 2>&1";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            std::array<char, 512> buffer{};
            while (fgets(buffer.data(), buffer.size(), p)) out += buffer.data();
            pclose(p);
        }
        return out;
    }
    std::shared_ptr<AlarmEngine> engine(platform::AudioSystem& audio) {
        scope = std::make_unique<platform::ScopedAudioSystem>(audio);
        auto e = std::make_shared<AlarmEngine>(AlarmEngine::Options{platform::Defaults::atPath(files / "defaults.json"),
                                                                    &workspace, files / "alarm.wav", true});
        e->openAlarm = [this] { ++opened; };
        e->closeAlarm = [] {};
        return e;
    }

    static inline testsupport::PrivateBus* bus = nullptr;
    static inline pid_t server = -1;
    static inline std::string socket;
    testsupport::TempDir files;
    platform::NoticeCenter workspace;
    std::unique_ptr<platform::ScopedAudioSystem> scope;
    int opened = 0;
};

TEST_F(AlarmSoundTest, TheAlarmLoopsOnTheBuiltInSinkAtFullAndPutsTheVolumeBackExactly) {
    platform::PulseAudioSystem audio({"unix:" + socket, 2000});
    std::string before = pactl("get-sink-volume speakers");
    ASSERT_NE(before.find("40%"), std::string::npos) << before;
    auto alarm = engine(audio);
    alarm->sound("lid-closed");
    EXPECT_EQ(opened, 1);
    testsupport::turnLoop(0.8);  // four times the sound's length
    EXPECT_TRUE(alarm->isPlaying());
    std::string inputs = pactl("list short sink-inputs");
    EXPECT_NE(inputs.find("\t1\t"), std::string::npos) << "on sink 1, the speakers: " << inputs;
    EXPECT_NE(pactl("get-sink-volume speakers").find("100%"), std::string::npos);
    EXPECT_EQ(pactl("get-sink-mute speakers"), "Mute: no\n");

    // Turned down by hand (the balance kept): back at full within a second.
    pactl("set-sink-volume speakers 10% 5%");
    testsupport::turnLoop(1.3);
    EXPECT_NE(pactl("get-sink-volume speakers").find("100%"), std::string::npos);

    alarm->stop();
    EXPECT_FALSE(alarm->isPlaying());
    EXPECT_EQ(pactl("get-sink-volume speakers"), before) << "levels and balance";
    EXPECT_EQ(pactl("get-sink-mute speakers"), "Mute: yes\n");
    testsupport::turnLoop(0.3);
    EXPECT_EQ(pactl("list short sink-inputs"), "");
}

TEST_F(AlarmSoundTest, WithoutAServerTheAlarmStillSoundsWithItsWindow) {
    platform::PulseAudioSystem audio({"unix:" + (files / "no-server").string(), 500});
    platform::ScopedLogCapture log;
    auto alarm = engine(audio);
    alarm->sound("power-unplugged");
    EXPECT_EQ(alarm->sounding.get(), "power-unplugged");
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(log.contains("alarm: the sound couldn't be played"));
    EXPECT_FALSE(alarm->keepsLoud()) << "no volume could be read";
    alarm->stop();
}

}  // namespace
}  // namespace vestagon
