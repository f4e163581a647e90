// The one running copy per user: the lock on instance.lock in the runtime folder.
#include "platform/foundation/SingleInstance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

using platform::SingleInstance;

namespace {

TEST(SingleInstanceTest, OneHolderAtATimeAndTheLockGoesWithItsHolder) {
    testsupport::TempDir dir;
    auto folder = dir / "Vestagon";
    {
        SingleInstance first(folder);
        ASSERT_EQ(first.state(), SingleInstance::State::held) << first.problem();
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        // Another process sees it held, as a second start of the program would.
        pid_t pid = fork();
        if (pid == 0) _exit(SingleInstance(folder).state() == SingleInstance::State::heldElsewhere ? 0 : 1);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(SingleInstance(folder).state(), SingleInstance::State::heldElsewhere);
    }
    EXPECT_EQ(SingleInstance(folder).state(), SingleInstance::State::held);

    // A folder that cannot be made leaves the lock unavailable, with the reason.
    ASSERT_EQ(::close(::open((dir / "file").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    SingleInstance nowhere(dir / "file" / "Vestagon");
    EXPECT_EQ(nowhere.state(), SingleInstance::State::unavailable);
    EXPECT_FALSE(nowhere.problem().empty());
}

}  // namespace
