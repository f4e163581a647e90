// The words of one unlock, as every screen that shows it and the desktop notice word it.
#include <gtest/gtest.h>

#include "Kestrane/core/UnlockWording.h"

namespace vestagon {
namespace {

using Trigger = UnlockEvent::Trigger;
using Problem = UnlockEvent::PhotoProblem;

TEST(UnlockWordingTest, TriggerHeadlines) {
    struct Case {
        std::optional<std::string> kind;
        std::optional<std::string> name;
        std::optional<std::string> headline;
    };
    for (const auto& c : std::vector<Case>{
             {std::nullopt, "Taxes", std::nullopt},
             {"power-unplugged", "ignored", "Your computer's power adapter was unplugged."},
             {"lid-closed", std::nullopt, "Your computer's lid was closed."},
             {"Lid-Closed", std::nullopt, std::nullopt},
             {"idle-return", "", "Someone used your computer after it was left untouched."},
             {"watched-file", " Taxes 2024.pdf\n", "Someone opened 'Taxes 2024.pdf' on your computer."},
             {"watched-folder", "   ", "Someone opened a watched folder on your computer."},
             {"tripwire", std::nullopt, "Someone opened a tripwire file on your computer."},
             {"watched-app", "  Mail ", "Someone opened Mail on your computer."},
             {"watched-app", "", "Someone opened a watched app on your computer."},
             {"watched-file", "", "Someone opened a watched file on your computer."},
             {"usb-plugged", "Stick", std::nullopt},
         }) {
        SCOPED_TRACE(c.kind.value_or("(none)"));
        EXPECT_EQ(triggerHeadline(c.kind, c.name), c.headline);
    }
}

TEST(UnlockWordingTest, OpeningWordsAndAlsoOpenedLines) {
    EXPECT_EQ(openingWords({"watched-app", " Mail "}), "Mail");
    EXPECT_EQ(openingWords({"tripwire", "Passwords.rtf"}), "'Passwords.rtf'");
    EXPECT_EQ(openingWords({"something-new", " "}), "a watched file");
    EXPECT_EQ(openingWords({"something-new", "Thing"}), "'Thing'");
    EXPECT_EQ(openingWords({"watched-folder", ""}), "a watched folder");

    std::vector<Trigger> all{
        {"watched-file", "A"}, {"watched-app", "B"}, {"tripwire", ""}, {"watched-folder", "D"}, {"watched-file", "E"}};
    auto first = [&](std::size_t n) { return std::vector<Trigger>(all.begin(), all.begin() + static_cast<long>(n)); };
    EXPECT_EQ(alsoOpenedLine({}), std::nullopt);
    EXPECT_EQ(alsoOpenedLine(first(1)), "Also opened 'A'");
    EXPECT_EQ(alsoOpenedLine(first(2)), "Also opened 'A' and B");
    EXPECT_EQ(alsoOpenedLine(first(3)), "Also opened 'A', B and a tripwire file");
    EXPECT_EQ(alsoOpenedLine(first(4)), "Also opened 'A', B and 2 more");
    EXPECT_EQ(alsoOpenedLine(all), "Also opened 'A', B and 3 more");
}

TEST(UnlockWordingTest, OpeningLines) {
    UnlockEvent plain;
    EXPECT_EQ(openingLines(plain), OpeningLines{});

    UnlockEvent opened;
    opened.trigger = Trigger{"watched-file", "Taxes"};
    opened.watchedOpenings = 1;
    EXPECT_EQ(openingLines(opened),
              (OpeningLines{"Someone opened 'Taxes' on your computer.", std::nullopt, std::nullopt}));
    opened.watchedOpenings = 3;
    opened.alsoOpened = {{"watched-app", "Mail"}};
    EXPECT_EQ(openingLines(opened),
              (OpeningLines{"Someone opened 'Taxes' on your computer.", "Opened 3 times", "Also opened Mail"}));

    UnlockEvent noTrigger;
    noTrigger.watchedOpenings = 2;
    noTrigger.alsoOpened = {{"tripwire", ""}, {"watched-folder", "Photos"}};
    EXPECT_EQ(openingLines(noTrigger), (OpeningLines{"Someone opened a tripwire file on your computer.",
                                                     "Opened 2 "
                                                     "times",
                                                     "Also opened 'Photos'"}));
}

TEST(UnlockWordingTest, PhotoProblemLines) {
    struct Case {
        std::optional<Problem> problem;
        bool image;
        bool openingPhotos;
        std::optional<std::string> line;
    };
    for (const auto& c : std::vector<Case>{
             {Problem::cameraDenied, true, false, "No photo: Vestagon's camera access was switched off."},
             {Problem::cameraFailed, false, false, "No photo: the camera couldn't be used."},
             {Problem::dark, true, false, "The photo is dark: the camera may have been covered."},
             {Problem::dark, true, true, std::nullopt},
             {Problem::closedEarly, false, true, "No photo: Vestagon was closed before the photo was saved."},
             {std::nullopt, false, false, "No photo: the camera couldn't be used."},
             {std::nullopt, true, false, std::nullopt},
         }) {
        UnlockEvent unlock;
        unlock.photoProblem = c.problem;
        if (c.openingPhotos) unlock.openingPhotos = {"x-0.jpg"};
        EXPECT_EQ(photoProblemLine(unlock, c.image), c.line);
    }
}

TEST(UnlockWordingTest, EachPhotoProblemHasItsSentence) {
    EXPECT_EQ(photoProblemWords(Problem::cameraDenied), "No photo: Vestagon's camera access was switched off.");
    EXPECT_EQ(photoProblemWords(Problem::cameraFailed), "No photo: the camera couldn't be used.");
    EXPECT_EQ(photoProblemWords(Problem::closedEarly), "No photo: Vestagon was closed before the photo was saved.");
    EXPECT_EQ(photoProblemWords(std::nullopt), std::nullopt);
}

TEST(UnlockWordingTest, WrongTries) {
    struct Case {
        int pins, answers;
        std::optional<std::string> expected;
    };
    for (const auto& c : std::vector<Case>{{0, 0, std::nullopt},
                                           {-1, -3, std::nullopt},
                                           {1, 0, "1 wrong PIN"},
                                           {0, 1, "1 wrong answer"},
                                           {2, 1, "2 wrong PINs and 1 wrong answer"},
                                           {1, 3, "1 wrong PIN and 3 wrong answers"}})
        EXPECT_EQ(wrongPinWords(c.pins, c.answers), c.expected) << c.pins << "/" << c.answers;
}

TEST(UnlockWordingTest, WatchedItems) {
    using O = std::optional<std::string>;
    EXPECT_EQ(watchedKindWords("watched-file", O("  \n ")), "a watched file");
    EXPECT_EQ(watchedKindWords("watched-folder", std::nullopt), "a watched folder");
    EXPECT_EQ(watchedKindWords("watched-app", std::nullopt), "a watched app");
    EXPECT_EQ(watchedKindWords("tripwire", O("")), "a tripwire file");
    EXPECT_EQ(watchedKindWords("power-unplugged", std::nullopt), "something watched");
    EXPECT_EQ(watchedKindWords("watched-app", O(" Mail\n")), "Mail");
    EXPECT_EQ(watchedKindWords("watched-file", O("Taxes.pdf")), "'Taxes.pdf'");
    EXPECT_EQ(watchedKindWords("watched-file", O("\u00A0Notes\u2003")), "'Notes'");

    EXPECT_EQ(openedItemWords("tripwire", O("Passwords.rtf"), O(" Documents ")),
              "'Passwords.rtf', your tripwire in Documents");
    EXPECT_EQ(openedItemWords("tripwire", std::nullopt, O("Documents")), "a tripwire file");
    EXPECT_EQ(openedItemWords("tripwire", O("x"), O("  ")), "'x'");
    EXPECT_EQ(openedItemWords("watched-file", O("x"), O("Documents")), "'x'");

    struct Named {
        std::string kind, name;
    };
    EXPECT_EQ(joinedNames(std::vector<Named>{{"watched-app", "Mail"}, {"tripwire", ""}}), "Mail and a tripwire file");
    EXPECT_EQ(joinedNames(std::vector<Named>{}), std::nullopt);
}

TEST(UnlockWordingTest, AlertAndCopies) {
    using O = std::optional<std::string>;
    EXPECT_EQ(captureSummary(false, std::nullopt, false), "Photo.");
    EXPECT_EQ(captureSummary(true, std::nullopt, true), "Photo and 5-second video, saved to your web vault.");
    EXPECT_EQ(captureSummary(false, O("a@b.c"), true), "Photo, emailed to a@b.c and saved to your web vault.");

    EXPECT_EQ(alertMailState("sent", O("a@b.c")), "Sent to a@b.c");
    EXPECT_EQ(alertMailState("sent", std::nullopt), "Sent");
    EXPECT_EQ(alertMailState("queued", O("a@b.c")), "Sending");
    EXPECT_EQ(alertMailState("rejected", std::nullopt), "Couldn't be sent");
    EXPECT_EQ(alertMailState("none", O("a@b.c")), std::nullopt);
    EXPECT_EQ(vaultSaveState("saved"), "Saved");
    EXPECT_EQ(vaultSaveState("queued"), "Saving");
    EXPECT_EQ(vaultSaveState("rejected"), "Couldn't be saved");
    EXPECT_EQ(vaultSaveState("none"), std::nullopt);
}

}  // namespace
}  // namespace vestagon
