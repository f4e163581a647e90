// The journal of a background session across a stop: what was written alone or with a batch comes back as it
// was last written; a task removed never comes back, whatever moment of its removal the stop came at.
#include "platform/net/TransferJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::TransferJournal;
using platform::TransferRecord;

class TransferJournalTest : public ::testing::Test {
protected:
    testsupport::TempDir home;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (home.path() / "data").string()};
    // The journal of the run under way; reset() and open() again for the next run.
    std::optional<TransferJournal> journal = TransferJournal::open("alerts");

    /// An alert upload under way, its body in the journal.
    TransferRecord upload(std::uint64_t id) {
        EXPECT_FALSE(journal->writeBody(id, platform::dataFrom("alert " + std::to_string(id))));
        TransferRecord r;
        r.id = id;
        r.description = "alert-" + std::to_string(id);
        r.method = "POST";
        r.url = "http://127.0.0.1:8080/api/alert";
        r.authorization = TransferRecord::Authorization::bearer;
        r.hasBody = true;
        r.created = 800'000'000;
        return r;
    }

    static TransferRecord completed(TransferRecord r) {
        r.state = TransferRecord::State::completed;
        r.outcome.response = platform::HTTPURLResponse{*platform::URL::parse(r.url), 200, {}};
        return r;
    }

    /// The journal as the next run finds it: each task's id and state.
    std::vector<std::pair<std::uint64_t, TransferRecord::State>> afterAStop() {
        journal.reset();
        if (auto reopened = TransferJournal::open("alerts")) journal.emplace(std::move(*reopened));
        std::vector<std::pair<std::uint64_t, TransferRecord::State>> found;
        for (const auto& r : journal->load().records) found.emplace_back(r.id, r.state);
        return found;
    }

    /// The journal's files but its lock, by name.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(journal->folder()))
            if (entry.path().filename() != "lock") names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

using State = TransferRecord::State;

TEST_F(TransferJournalTest, ABatchComesBackWithoutItsRemovedTasksAndGoesWithTheLast) {
    ASSERT_TRUE(journal->writeBatch({upload(1), upload(2), upload(3)}));
    EXPECT_EQ(files(), (std::vector<std::string>{"batch-3.json", "task-1.body", "task-2.body", "task-3.body"}));
    // The second one's answer came (its own entry stands over the batch's); the first one was delivered.
    ASSERT_TRUE(journal->write(completed(upload(2))));
    journal->remove(1);

    auto found = afterAStop();
    EXPECT_EQ(found, (std::vector<std::pair<std::uint64_t, State>>{{2, State::completed}, {3, State::running}}));
    journal->remove(2);
    journal->remove(3);
    EXPECT_EQ(files(), std::vector<std::string>{}) << "the batch goes with its last task";
    EXPECT_TRUE(afterAStop().empty());
}

// A stop between the steps of a removal: the body goes first, and a batched task without its body was delivered.
TEST_F(TransferJournalTest, AStopHalfwayThroughARemovalBringsNothingBack) {
    ASSERT_TRUE(journal->writeBatch({upload(1), upload(2)}));
    ASSERT_TRUE(journal->write(completed(upload(1))));
    fs::remove(journal->bodyPath(1));

    EXPECT_EQ(afterAStop(), (std::vector<std::pair<std::uint64_t, State>>{{2, State::running}}));
    EXPECT_EQ(files(), (std::vector<std::string>{"batch-2.json", "task-2.body"})) << "nothing kept aside as damaged";
}

// A batch that names tasks it never held (planted, or left by another build) takes nothing of theirs: a task's own
// entry is removed unread only when it is the very upload the batch describes.
TEST_F(TransferJournalTest, ABatchNamingTasksItNeverHeldLeavesTheirOwnEntries) {
    TransferRecord answered;  // a request without a body whose answer came
    answered.id = 2;
    answered.url = "http://127.0.0.1:8080/api/watch/beat";
    answered.created = 800'000'000;
    ASSERT_TRUE(journal->write(completed(answered)));
    ASSERT_TRUE(journal->write(upload(3)));
    fs::remove(journal->bodyPath(3));  // an upload of its own whose body went: damaged, not delivered
    ASSERT_TRUE(journal->writeBatch({upload(5), upload(6)}));
    // The batch's upload 5 was delivered halfway: its body gone, its own entry left.
    ASSERT_TRUE(journal->write(completed(upload(5))));
    fs::remove(journal->bodyPath(5));
    // A planted batch claims tasks 2 and 3 as uploads of its own, whose bodies are gone.
    auto claim = [&](std::uint64_t id) {
        auto r = upload(id);
        r.url = "http://127.0.0.1:8080/api/other";
        fs::remove(journal->bodyPath(id));
        return r;
    };
    ASSERT_TRUE(journal->writeBatch({claim(2), claim(3), upload(7)}));

    EXPECT_EQ(afterAStop(), (std::vector<std::pair<std::uint64_t, State>>{
                                {2, State::completed}, {6, State::running}, {7, State::running}}));
    EXPECT_EQ(files(), (std::vector<std::string>{"batch-6.json", "batch-7.json", "task-2.json", "task-3.json.damaged",
                                                 "task-6.body", "task-7.body"}))
        << "task 5's leftover removed, task 3's kept aside as damaged, not deleted unread";
}

TEST_F(TransferJournalTest, ADamagedBatchIsKeptAsideAndTheOtherTasksGoOn) {
    ASSERT_TRUE(journal->write(upload(3)));
    ASSERT_TRUE(journal->writeBatch({upload(4), upload(5)}));
    std::ofstream(journal->folder() / "batch-5.json") << R"({"version":1,"tasks":[{"id":4,"meth)";

    EXPECT_EQ(afterAStop(), (std::vector<std::pair<std::uint64_t, State>>{{3, State::running}}));
    EXPECT_EQ(files(), (std::vector<std::string>{"batch-5.json.damaged", "task-3.body", "task-3.json"}));
    EXPECT_EQ(journal->load().highestId, 5u) << "the next task takes no number of the damaged batch's";
}

}  // namespace
