#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "platform/foundation/Logger.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

// Reads one datagram of the journal's native protocol into its fields.
std::map<std::string, std::string> journalFields(const std::string& datagram) {
    std::map<std::string, std::string> fields;
    std::size_t pos = 0;
    while (pos < datagram.size()) {
        std::size_t end = datagram.find_first_of("=\n", pos);
        std::string name = datagram.substr(pos, end - pos);
        if (datagram[end] == '=') {
            std::size_t lineEnd = datagram.find('\n', end);
            fields[name] = datagram.substr(end + 1, lineEnd - end - 1);
            pos = lineEnd + 1;
        } else {
            std::uint64_t size = 0;
            for (int i = 0; i < 8; ++i)
                size |= std::uint64_t(static_cast<unsigned char>(datagram[end + 1 + static_cast<std::size_t>(i)]))
                        << (8 * i);
            fields[name] = datagram.substr(end + 9, size);
            pos = end + 9 + size + 1;
        }
    }
    return fields;
}

TEST(JournalSink, SendsTheFieldsOfEachLine) {
    testsupport::TempDir dir;
    auto socketPath = dir / "journal.socket";
    int server = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    EXPECT_FALSE(makeJournalLogSink(dir / "absent.socket"));
    auto sink = makeJournalLogSink(socketPath);
    ASSERT_TRUE(sink);
    setLogSink(sink);
    Logger("watch").error("alarm: {} rings\nfor {}", 2, Private(std::string("secret")));
    Logger("capture").debug("clip");
    setLogSink(nullptr);

    struct Line {
        const char* priority;
        const char* category;
        const char* message;
    };
    const Line lines[] = {{"3", "watch", "alarm: 2 rings\nfor <private>"}, {"7", "capture", "clip"}};
    for (const auto& [priority, category, message] : lines) {
        char buffer[4096];
        ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        auto fields = journalFields(std::string(buffer, static_cast<std::size_t>(n)));
        EXPECT_EQ(fields["MESSAGE"], message);
        EXPECT_EQ(fields["PRIORITY"], priority);
        EXPECT_EQ(fields["SUBSYSTEM"], "com.quorix.vestagon");
        EXPECT_EQ(fields["CATEGORY"], category);
        EXPECT_FALSE(fields["SYSLOG_IDENTIFIER"].empty());
    }
    ::close(server);
}

TEST(StandardErrorSink, EachLineStartsWithItsLocalTimeAndDebugLinesStayOut) {
    testsupport::TempDir dir;
    auto file = dir / "stderr.txt";
    int saved = ::dup(STDERR_FILENO);
    int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    ::dup2(out, STDERR_FILENO);
    ::close(out);
    setLogSink(makeStandardErrorLogSink());
    Logger("watch").notice("alarm: {} rings", 2);
    Logger("owner").debug("read {} absent", Public(std::string("guard.pin")));  // a detail, not for the terminal
    Logger("capture").error("clip: {}", Public(std::string("dropped")));
    setLogSink(nullptr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    const std::regex stamped(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} [+-]\d{4} \S+\[\d+\] (\S+) (\S+) (.*)$)");
    const char* expected[][3] = {{"notice", "com.quorix.vestagon:watch", "alarm: 2 rings"},
                                 {"error", "com.quorix.vestagon:capture", "clip: dropped"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, stamped)) << lines[i];
        EXPECT_EQ(m[1], expected[i][0]);
        EXPECT_EQ(m[2], expected[i][1]);
        EXPECT_EQ(m[3], expected[i][2]);
    }
    // The stamp is this moment's, in this machine's time zone.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    EXPECT_EQ(lines[0].substr(0, 10), today);
}

}  // namespace
