#pragma once
// Small helpers of the extras tests: fixture files, whole files written and read back.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace extrastest {

inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VESTAGON_SOURCE_DIR) + "/tests/Kestrane/extras/fixtures/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void put(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace extrastest
