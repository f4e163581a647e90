// A program the background-transfer tests start, stop hard and start again, as the real program would be.
// It runs on the live runtime (Qt's event loop) and reports on standard output, one line per event:
//
//   start <base-url> <identifier> <file> <description> [<count>]
//                                                        upload the file (`count` times in one turn, the
//                                                        descriptions numbered "<description>#<n>"), say
//                                                        "started", run until killed
//   land <base-url> <identifier> <file> <description>    upload the file; once <file>.block appears (the
//                                                         request is on its way, its answer held), say
//                                                         "blocking" and keep the main actor from its run loop,
//                                                         wait until the answer is in the journal, undelivered,
//                                                         say "landed", then wait to be killed
//   resume <identifier> <completions>                    make the session again, say "listed <description>" per
//                                                         task and "completed <description> <status> <error>
//                                                         <thread>" per completion; exit once that many came
//                                                         and a short while passed without more
//
// The bearer token comes from the environment (VESTAGON_TEST_TOKEN), never from the command line.
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/net/LiveURLSession.h"
#include "platform/runtime/Runtime.h"

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string token() {
    const char* t = std::getenv("VESTAGON_TEST_TOKEN");
    return t ? t : "";
}

class Reporter final : public platform::URLSessionDelegate {
public:
    int completions = 0;
    void urlSessionTaskDidComplete(platform::URLSession&, platform::URLSessionTask& task,
                                   const std::optional<platform::URLError>& error) override {
        ++completions;
        say("completed " + task.taskDescription().value_or("-") + " " + std::to_string(task.result().statusCode()) +
            " " + std::to_string(error ? error->code : 0) + " " +
            (platform::runtime().isMainThread() ? "main" : "other"));
    }
};

std::shared_ptr<platform::URLSessionTask> startUpload(platform::URLSession& session, const std::string& base,
                                                      const std::string& file, const std::string& description) {
    platform::URLRequest request(platform::URL::parse(base)->appendingPathComponent("api/test/upload"));
    request.httpMethod = "POST";
    request.setValue("application/octet-stream", "Content-Type");
    request.setValue("Bearer " + token(), "Authorization");
    auto task = session.uploadTask(request, file);
    task->setTaskDescription(description);
    task->resume();
    return task;
}

bool answerIsJournaled(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("\"state\":\"completed\"") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string mode = argv[1];
    QCoreApplication app(argc, argv);
    platform::LiveRuntime runtime;
    auto reporter = std::make_shared<Reporter>();

    if (mode == "start" && (argc == 6 || argc == 7)) {
        auto session = platform::LiveURLSession::make(platform::URLSessionConfiguration::background(argv[3]), reporter);
        const int count = argc == 7 ? std::atoi(argv[6]) : 1;
        std::vector<std::shared_ptr<platform::URLSessionTask>> tasks;
        for (int n = 1; n <= count; ++n)
            tasks.push_back(
                startUpload(*session, argv[2], argv[4], count == 1 ? argv[5] : argv[5] + ("#" + std::to_string(n))));
        say("started");
        return app.exec();
    }

    if (mode == "land" && argc == 6) {
        auto session = platform::LiveURLSession::make(platform::URLSessionConfiguration::background(argv[3]), reporter);
        auto task = startUpload(*session, argv[2], argv[4], argv[5]);
        // The upload starts once its journal entry is written, on a worker: the test says when the request is
        // on its way, and only then is the main actor kept from its run loop, so that the answer lands in the
        // journal but is never delivered.
        const std::filesystem::path block = std::string(argv[4]) + ".block";
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&poll, block, folder = *session->journalFolder()] {
            if (!std::filesystem::exists(block)) return;
            poll.stop();
            say("blocking");
            while (!answerIsJournaled(folder)) usleep(10000);
            say("landed");
            for (;;) pause();
        });
        poll.start(10);
        return app.exec();
    }

    if (mode == "resume" && argc == 4) {
        int expected = std::atoi(argv[3]);
        platform::URLSession::setTokenProvider([] { return std::optional<std::string>(token()); });
        auto session = platform::LiveURLSession::make(platform::URLSessionConfiguration::background(argv[2]), reporter);
        session->getAllTasks([](platform::URLTaskList tasks) {
            for (auto& t : tasks) say("listed " + t->taskDescription().value_or("-"));
        });
        // Done once the expected completions came and half a second brought no further one.
        QTimer check;
        int quietTicks = 0;
        QObject::connect(&check, &QTimer::timeout, [&] {
            quietTicks = reporter->completions >= expected ? quietTicks + 1 : 0;
            if (quietTicks >= 5) app.quit();
        });
        check.start(100);
        QTimer::singleShot(15000, &app, [&] { app.exit(3); });
        int rc = app.exec();
        session.reset();
        return rc;
    }
    return 2;
}
