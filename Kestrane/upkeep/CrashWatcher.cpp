#include "Kestrane/upkeep/CrashWatcher.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Logger.h"
#include "shared/TextLocale.h"

namespace vestagon {

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("crash");
    return logger;
}

}  // namespace

std::filesystem::path CrashWatcher::folder() { return platform::applicationSupportFolder() / "crashes"; }

void CrashWatcher::installHandler() {
    const auto& bundle = platform::Bundle::main();
    bool installed = platform::CrashHandler::install(
        folder(), {bundle.shortVersion().value_or(""), bundle.buildNumber().value_or("")});
    if (!installed) log().error("crash reports: none will be kept: the report file did not open");
}

void CrashWatcher::launchStep() {
    collectEarlierReports(folder(), platform::Defaults::standard(), platform::Date::now(),
                          currentTextLocale().timeZone);
}

int CrashWatcher::summarySignal(int linuxSignal) {
    switch (linuxSignal) {
        case 7: return 10;   // SIGBUS
        case 31: return 12;  // SIGSYS
        default: return linuxSignal;
    }
}

DiagnosticPayload CrashWatcher::payloadOf(const platform::CrashReport& report) {
    // The frames side by side, the crashing one first: built and written flat, whatever their number.
    platform::Json frames = platform::Json::array();
    for (auto address : report.frames) {
        platform::Json frame = platform::Json::object();
        if (auto where = report.locate(address)) {
            frame["binaryName"] = std::filesystem::path(where->path).filename().string();
            frame["offsetIntoBinaryTextSegment"] = where->offset;
        }
        frame["address"] = address;
        frames.push_back(std::move(frame));
    }
    platform::Json stack = platform::Json::object();
    stack["threadAttributed"] = true;
    stack["callStackRootFrames"] = std::move(frames);
    platform::Json tree = platform::Json::object();
    tree["callStacks"] = platform::Json::array({std::move(stack)});

    CrashDiagnostic diagnostic;
    diagnostic.appVersion = report.version;
    diagnostic.appBuild = report.build;
    diagnostic.signal = summarySignal(report.signal);
    // Paths in a report are bytes from the file system, not always UTF-8: they are written with U+FFFD.
    diagnostic.callStack = platform::dump(tree);
    return {platform::Date::fromSince1970(report.timeSince1970), {std::move(diagnostic)}};
}

void CrashWatcher::handle(const std::vector<DiagnosticPayload>& payloads, platform::Defaults& defaults,
                          platform::Date now, const std::string& timeZone) {
    std::optional<CrashFacts> newest;
    for (const auto& payload : payloads)
        for (const auto& crash : payload.crashes) {
            auto facts = CrashFacts::read(crash, payload.end, now);
            if (!newest || newest->date < facts.date) newest = std::move(facts);
        }
    if (!newest) return;
    LastCrash{newest->date, newest->summary(timeZone)}.save(defaults);
}

void CrashWatcher::collectEarlierReports(const std::filesystem::path& reports, platform::Defaults& defaults,
                                         platform::Date now, const std::string& timeZone) {
    std::vector<DiagnosticPayload> payloads;
    // Each report's file is gone before its text is parsed (see earlierReports).
    for (const auto& earlier : platform::CrashHandler::earlierReports(reports))
        if (auto report = platform::parseCrashReport(earlier.text)) payloads.push_back(payloadOf(*report));
    handle(payloads, defaults, now, timeZone);
}

}  // namespace vestagon
