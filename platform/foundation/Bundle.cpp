#include "platform/foundation/Bundle.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

struct MainSlot {
    std::mutex mutex;
    std::shared_ptr<Bundle> bundle;
    std::vector<std::shared_ptr<Bundle>> retired;  // references handed out before a reset stay valid
};

MainSlot& slot() {
    static auto* s = new MainSlot();
    return *s;
}

fs::path programFolder() {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

}  // namespace

Bundle::Bundle(Json info, fs::path infoFile, fs::path bundlePath)
    : info_(info.is_object() ? std::move(info) : Json::object()),
      infoFile_(std::move(infoFile)),
      bundlePath_(std::move(bundlePath)) {}

std::optional<std::string> Bundle::string(std::string_view key) const { return readString(info_, key).value; }

std::optional<bool> Bundle::flag(std::string_view key) const { return readBool(info_, key).value; }

std::shared_ptr<Bundle> Bundle::load() {
    static const Logger log("bundle");
    fs::path folder = programFolder();
    // A file named by the variable is asked for by whoever started the program, so it comes first.
    std::vector<fs::path> candidates;
    if (const char* named = std::getenv(infoFileVariable); named && *named) candidates.emplace_back(named);
    if (!folder.empty()) candidates.push_back(folder / infoFileName);
#ifdef VESTAGON_BUILD_INFO_FILE
    candidates.emplace_back(VESTAGON_BUILD_INFO_FILE);
#endif
    for (const auto& candidate : candidates) {
        auto read = readFile(candidate, maxRecordFileBytes);
        if (read.missing()) continue;
        if (!read.ok()) {
            log.error("bundle: info file not read: {}", read.status.message);
            return std::make_shared<Bundle>(Json::object(), fs::path(), folder);
        }
        auto json = parseJson(std::string_view(reinterpret_cast<const char*>(read.data->data()), read.data->size()));
        if (!json || !json->is_object()) {
            log.error("bundle: info file {} is no JSON object", candidate);
            return std::make_shared<Bundle>(Json::object(), fs::path(), folder);
        }
        return std::make_shared<Bundle>(std::move(*json), candidate, folder);
    }
    log.error("bundle: no info file beside the program");
    return std::make_shared<Bundle>(Json::object(), fs::path(), folder);
}

const Bundle& Bundle::main() {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.bundle) s.bundle = load();
    return *s.bundle;
}

void Bundle::setMainInfoForTesting(Json info) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    if (s.bundle) s.retired.push_back(std::move(s.bundle));
    s.bundle = std::make_shared<Bundle>(std::move(info), fs::path(), programFolder());
}

void Bundle::resetMainForTesting() {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    if (s.bundle) s.retired.push_back(std::move(s.bundle));
    s.bundle.reset();
}

}  // namespace platform
