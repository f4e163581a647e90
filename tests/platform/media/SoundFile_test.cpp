// libsndfile is mapped for a read or write and a while after, then let go; the next sound loads it again.
#include "platform/media/SoundFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace platform {
namespace {

bool mapsSndfile() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/libsndfile.so") != std::string::npos) return true;
    return false;
}

class SoundFileTest : public testsupport::VirtualTimeTest {};

TEST_F(SoundFileTest, TheLibraryIsLoadedForASoundAndGoesAWhileAfter) {
    testsupport::TempDir temp;
    EXPECT_FALSE(mapsSndfile()) << "libsndfile mapped before any sound";
    SoundData tone{1, 8000, std::vector<float>(800)};
    for (std::size_t i = 0; i < tone.samples.size(); ++i) tone.samples[i] = 0.5f * std::sin(0.3f * float(i));
    ASSERT_TRUE(writeWavFile(temp / "tone.wav", tone));
    EXPECT_TRUE(isSoundFileLibraryLoaded());
    rt.runUntilIdle();
    rt.advance(60);
    EXPECT_FALSE(isSoundFileLibraryLoaded());
    EXPECT_FALSE(mapsSndfile()) << "libsndfile still mapped after the delay";

    auto read = readSoundFile(temp / "tone.wav");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->channels, 1);
    EXPECT_EQ(read->sampleRate, 8000);
    ASSERT_EQ(read->frames(), 800u);
    EXPECT_NEAR(read->samples[5], tone.samples[5], 1e-3);
    EXPECT_FALSE(readSoundFile(temp / "missing.wav").has_value());
}

}  // namespace
}  // namespace platform
