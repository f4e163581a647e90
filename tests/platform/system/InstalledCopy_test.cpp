// Where a program runs from, and the installed copy's entry that a program run from a build folder leaves
// alone: found only when it is the first such entry the desktop reads and starts another program that is
// installed and present, and never read past a desktop entry's size.
#include "platform/system/InstalledCopy.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/system/SoftwareUpdater.h"
#include "tests/support/TempDir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(InstalledCopyTest, PlacesTable) {
    struct Case {
        const char* path;
        ProgramPlace place;
    };
    const Case cases[] = {
        {"/usr/lib/vestagon/Vestagon", ProgramPlace::package},
        {"/usr/local/lib/vestagon/Vestagon", ProgramPlace::prefix},
        {"/usr/local/../lib/vestagon/Vestagon", ProgramPlace::package},
        {"/opt/vestagon/lib/vestagon/Vestagon", ProgramPlace::prefix},
        {"/home/ann/.local/lib/vestagon/Vestagon", ProgramPlace::prefix},
        {"/home/ann/src/vestagon/build/release/Kestrane/app/Vestagon", ProgramPlace::elsewhere},
        {"/home/bob/.local/lib/vestagon/Vestagon", ProgramPlace::elsewhere},
        {"/usrlocal/Vestagon", ProgramPlace::elsewhere},
        {"usr/lib/vestagon/Vestagon", ProgramPlace::elsewhere},
    };
    for (const auto& c : cases) EXPECT_EQ(programPlace(c.path, "/home/ann"), c.place) << c.path;
    // Each place has an answer of its own to "Check for updates…".
    EXPECT_NE(updatesLine(ProgramPlace::package), updatesLine(ProgramPlace::prefix));
    EXPECT_NE(updatesLine(ProgramPlace::prefix), updatesLine(ProgramPlace::elsewhere));
}

class InstalledCopyEntryTest : public ::testing::Test {
protected:
    void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    void entry(const fs::path& share, const std::string& exec) {
        write(share / "applications" / name, "[Desktop Entry]\nType=Application\nName=Vestagon\nExec=" + exec + "\n");
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv home{"HOME", dir.path().string()};
    testsupport::ScopedEnv dataHome{"XDG_DATA_HOME", (dir / "data").string()};
    testsupport::ScopedEnv dataDirs{"XDG_DATA_DIRS", (dir / "system").string()};
    const std::string name = "com.quorix.vestagon.desktop";
    const fs::path built = dir / "build" / "Vestagon";
    const fs::path installed = dir / ".local" / "lib" / "vestagon" / "Vestagon";
};

TEST_F(InstalledCopyEntryTest, IsFoundOnlyWhenTheFirstEntryStartsAnotherInstalledProgram) {
    write(built, "built");
    write(installed, "installed");
    EXPECT_EQ(installedCopyEntry(name, built), std::nullopt) << "no entry at all";

    entry(dir / "data", installed.string() + " %u");
    EXPECT_EQ(installedCopyEntry(name, built), installed);
    EXPECT_EQ(installedCopyEntry(name, installed), std::nullopt) << "the installed copy's own entries are its own";

    entry(dir / "data", built.string() + " %u");
    EXPECT_EQ(installedCopyEntry(name, built), std::nullopt) << "a build folder's entry is no installed copy's";

    // The first entry the desktop reads counts: the user's own before the system's.
    entry(dir / "system", installed.string() + " %u");
    EXPECT_EQ(installedCopyEntry(name, built), std::nullopt);
    fs::remove(dir / "data" / "applications" / name);
    EXPECT_EQ(installedCopyEntry(name, built), installed);

    fs::remove(installed);
    EXPECT_EQ(installedCopyEntry(name, built), std::nullopt) << "an entry left behind by an uninstall";
}

TEST_F(InstalledCopyEntryTest, ReadsTheProgramAsTheDesktopDoesFromAQuotedExecLine) {
    const fs::path spaced = dir / ".local" / "My \"Apps\"" / "Vestagon";
    write(built, "built");
    write(spaced, "installed");
    entry(dir / "data", "\"" + (dir / ".local" / "My \\\\\"Apps\\\\\"" / "Vestagon").string() + "\" %u");
    EXPECT_EQ(installedCopyEntry(name, built), spaced);
}

TEST_F(InstalledCopyEntryTest, AnEntryClaimingGibibytesIsPassedOverUnread) {
    write(built, "built");
    write(installed, "installed");
    entry(dir / "data", installed.string() + " %u");
    fs::resize_file(dir / "data" / "applications" / name, std::uintmax_t{64} << 30);
    EXPECT_EQ(installedCopyEntry(name, built), std::nullopt);
}

}  // namespace
}  // namespace platform
