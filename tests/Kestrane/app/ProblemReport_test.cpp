// The problem report: how it starts, the mailto link's encoding, the body and the system facts.
#include <gtest/gtest.h>

#include "Kestrane/app/ProblemReport.h"
#include "Kestrane/upkeep/LastCrash.h"
#include "tests/support/TempDir.h"

namespace vestagon {
namespace {

using platform::Date;

class ProblemReportTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "standard.json");
    Date now = Date::fromSince2001(700'000'000);
    std::vector<std::string> opened;
    bool mailWorks = true;

    ProblemReport::Environment environment() {
        return {.now = [this] { return now; },
                .defaults = defaults,
                .isOn = [] { return true; },
                .openURL =
                    [this](const std::string& url, const std::function<void(bool)>& started) {
                        opened.push_back(url);
                        started(mailWorks);
                    }};
    }
};

TEST_F(ProblemReportTest, BeginOpensTheMessageAtOnceUnlessARecentCrashAsksForReview) {
    using Mode = ProblemReport::Mode;
    struct Case {
        const char* name;
        std::optional<double> crashAge;
        bool mailWorks;
        std::optional<Mode> mode;
        std::size_t opens;
        bool crashKept;
    };
    const Case cases[] = {
        {"no crash, a mail program", std::nullopt, true, std::nullopt, 1, false},
        {"no crash, no mail program", std::nullopt, false, Mode::copy, 1, false},
        {"a crash 10 days old", 10 * 86'400.0, true, Mode::review, 0, true},
        {"a crash 31 days old goes", 31 * 86'400.0, true, std::nullopt, 1, false},
    };
    for (const auto& c : cases) {
        (void)defaults->removeObjectForKey(LastCrash::key);
        opened.clear();
        mailWorks = c.mailWorks;
        if (c.crashAge) LastCrash{now.adding(-*c.crashAge), "Signal: SIGSEGV (11)"}.save(*defaults);
        std::optional<std::optional<Mode>> decided;
        ProblemReport::begin(environment(), [&](std::optional<Mode> mode) { decided = mode; });
        EXPECT_EQ(decided, std::optional<std::optional<Mode>>(c.mode)) << c.name;
        EXPECT_EQ(opened.size(), c.opens) << c.name;
        for (const auto& url : opened) EXPECT_EQ(url.find("SIGSEGV"), std::string::npos) << c.name;
        EXPECT_EQ(defaults->objectForKey(LastCrash::key).has_value(), c.crashKept) << c.name;
    }
}

TEST_F(ProblemReportTest, OpenMailCarriesTheCrashOnlyWhenChosenAndAFailedLaunchIsAFailure) {
    LastCrash{now, "Signal: SIGSEGV (11)"}.save(*defaults);
    std::vector<bool> answers;
    const auto answered = [&](bool opened) { answers.push_back(opened); };
    ProblemReport::openMail(false, environment(), answered);
    ProblemReport::openMail(true, environment(), answered);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].find("SIGSEGV"), std::string::npos);
    EXPECT_NE(opened[1].find("Last%20crash%20%28sent%20only%20because%20you%20chose%20to%20include%20it%29%0D%0A"
                             "Signal%3A%20SIGSEGV%20%2811%29"),
              std::string::npos)
        << opened[1];
    EXPECT_NE(opened[1].find("Vestagon%3A%20On"), std::string::npos);
    mailWorks = false;
    ProblemReport::openMail(false, environment(), answered);
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false}));
}

TEST_F(ProblemReportTest, TheLinkEscapesEverythingButUnreservedCharactersWithCrLfLineEnds) {
    EXPECT_EQ(ProblemReport::mailURL(ProblemReport::subject, "a\r\nb\rc\nd é~_.-"),
              "mailto:" + ProblemReport::supportAddress() +
                  "?subject=Vestagon%20for%20Linux%3A%20a%20problem&body=a%0D%0Ab%0D%0Ac%0D%0Ad%20%C3%A9~_.-");
    EXPECT_EQ(ProblemReport::mailURL("&=?#+", ""),
              "mailto:" + ProblemReport::supportAddress() + "?subject=%26%3D%3F%23%2B&body=");
}

TEST_F(ProblemReportTest, TheBodyListsTheFactsAndAChosenCrash) {
    ProblemReport::AboutComputer about{.version = "1.5 (212)",
                                       .website = true,
                                       .place = platform::ProgramPlace::package,
                                       .system = "Debian GNU/Linux 12 (Linux 6.1.0-13-amd64)",
                                       .model = "ThinkPad X1",
                                       .isOn = false};
    const std::string facts =
        "\n\nAbout this computer\nVestagon version: 1.5 (212)\nBuild: Website\n"
        "System: Debian GNU/Linux 12 (Linux 6.1.0-13-amd64)\nComputer model: ThinkPad X1\nVestagon: Off";
    EXPECT_EQ(ProblemReport::body(about, std::nullopt), facts);
    EXPECT_EQ(ProblemReport::body(about, " \n \n"), facts);
    EXPECT_EQ(ProblemReport::body(about, "\n When: x\n"),
              facts + "\n\nLast crash (sent only because you chose to include it)\nWhen: x");
    about.isOn = true;
    EXPECT_NE(ProblemReport::body(about, std::nullopt).find("Vestagon: On"), std::string::npos);
}

TEST_F(ProblemReportTest, TheBuildLineSaysWhatThisCopyIsWhateverTheInfoFileClaims) {
    using platform::ProgramPlace;
    struct Case {
        const char* name;
        bool website;
        ProgramPlace place;
        const char* words;
    };
    const Case cases[] = {
        {"the website's package", true, ProgramPlace::package, "Website"},
        {"a package of another channel", false, ProgramPlace::package, "Debian package"},
        {"a prefix install of a source build", true, ProgramPlace::prefix, "Built from source, installed"},
        {"a build folder", true, ProgramPlace::elsewhere, "Built from source, run from its build folder"},
        {"a build folder of another channel", false, ProgramPlace::elsewhere,
         "Built from source, run from its build folder"},
    };
    for (const auto& c : cases) {
        ProblemReport::AboutComputer about{
            .version = "1.5 (212)", .website = c.website, .place = c.place, .system = "", .model = "", .isOn = false};
        EXPECT_NE(ProblemReport::body(about, std::nullopt).find(std::string("\nBuild: ") + c.words + "\n"),
                  std::string::npos)
            << c.name;
    }
    // The facts name where this copy runs from.
    EXPECT_EQ(ProblemReport::currentAbout(true).place, platform::runningProgramPlace());
}

TEST_F(ProblemReportTest, TheSystemTextIsTheReleaseAndTheKernel) {
    struct Case {
        std::string osRelease, kernel, text;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", "6.1.0-13-amd64\n",
         "Debian GNU/Linux 12 (Linux 6.1.0-13-amd64)"},
        {"PRETTY_NAME=\"Ubuntu 24.04 LTS\"\nNAME=\"Ubuntu\"\nVERSION_ID=24.04\n", "", "Ubuntu 24.04"},
        {"VERSION_ID=24.04\n", "", "24.04"},
        {"NAME=Arch\nNAMES=other\n", "6.6.1", "Arch (Linux 6.6.1)"},
        {"", "6.6.1", "Unknown (Linux 6.6.1)"},
        {"", "", "Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProblemReport::systemText(c.osRelease, c.kernel), c.text) << c.osRelease;
    auto about = ProblemReport::currentAbout(true);
    EXPECT_FALSE(about.model.empty());
    EXPECT_FALSE(about.version.empty());
    EXPECT_EQ(about.system.find("macOS"), std::string::npos);
}

TEST_F(ProblemReportTest, TheModelIsTheMakerAndProductWithoutFirmwarePlaceholders) {
    struct Case {
        const char* name;
        std::string vendor, product, text;
    };
    const Case cases[] = {
        {"both", "LENOVO\n", "20XW0026GE\n", "LENOVO 20XW0026GE"},
        {"the product names its maker", "Dell Inc.", "Dell Inc. XPS 13", "Dell Inc. XPS 13"},
        {"a board never filled in", "System manufacturer", "System Product Name", "Unknown"},
        {"an OEM placeholder product", "ASUS", "To Be Filled By O.E.M.", "ASUS"},
        {"no maker", "", "Raspberry Pi 4 Model B Rev 1.4", "Raspberry Pi 4 Model B Rev 1.4"},
        {"nothing readable", "", "", "Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProblemReport::modelText(c.vendor, c.product), c.text) << c.name;
}

}  // namespace
}  // namespace vestagon
