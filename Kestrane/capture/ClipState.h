#pragma once
// The state of one unlock's clip, as the store publishes it and the windows read it.
#include <string>
#include <utility>

namespace vestagon {

class ClipState {
public:
    enum class Case { saved, off, starting, recording, failed };

    ClipState() = default;
    static ClipState saved(std::string fileName) { return ClipState(Case::saved, std::move(fileName)); }
    static ClipState off() { return ClipState(Case::off, {}); }
    static ClipState starting() { return ClipState(Case::starting, {}); }
    static ClipState recording() { return ClipState(Case::recording, {}); }
    static ClipState failed() { return ClipState(Case::failed, {}); }

    Case kind() const { return case_; }
    bool is(Case c) const { return case_ == c; }
    /// The clip file's name; empty unless saved.
    const std::string& fileName() const { return fileName_; }
    /// starting or recording: the clip is still under way.
    bool underWay() const { return case_ == Case::starting || case_ == Case::recording; }

    /// Same case, and for saved the same file name.
    bool operator==(const ClipState& other) const {
        return case_ == other.case_ && (case_ != Case::saved || fileName_ == other.fileName_);
    }

private:
    ClipState(Case c, std::string fileName) : case_(c), fileName_(std::move(fileName)) {}
    Case case_ = Case::off;
    std::string fileName_;
};

}  // namespace vestagon
