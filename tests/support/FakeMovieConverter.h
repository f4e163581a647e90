#pragma once
// A scripted movie converter: each export or encode writes a file of the size the test names, fails, or
// hangs until it is told to stop.
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "Kestrane/capture/CaptureClock.h"
#include "platform/media/MovieConverter.h"

namespace testsupport {

class FakeMovieConverter final : public platform::MovieConverter {
public:
    struct Answer {
        bool ok = true;
        std::size_t bytes = 1000;  // written when ok
        bool hangs = false;        // runs until stopped (encode only), then fails
        double takes = 0.1;        // virtual seconds
    };
    Answer exportAnswer;
    std::deque<Answer> encodeAnswers;  // one per encode call; the default Answer when empty
    std::vector<platform::EncodeSettings> encodes;
    int exports = 0;
    bool stoppedSeen = false;

    platform::Async<bool> exportMPEG4(std::filesystem::path, std::filesystem::path destination) override {
        ++exports;
        co_return co_await play(exportAnswer, destination, nullptr);
    }

    platform::Async<bool> encode(std::filesystem::path, std::filesystem::path destination,
                                 platform::EncodeSettings settings, platform::StopFlag stop) override {
        encodes.push_back(settings);
        Answer answer;
        if (!encodeAnswers.empty()) {
            answer = encodeAnswers.front();
            encodeAnswers.pop_front();
        }
        co_return co_await play(answer, destination, stop);
    }

private:
    platform::Async<bool> play(Answer answer, std::filesystem::path destination, platform::StopFlag stop) {
        { std::ofstream(destination, std::ios::binary) << "partial"; }
        if (answer.hangs) {
            while (!(stop && *stop)) co_await vestagon::captureclock::pause(0.5);
            stoppedSeen = true;
            co_return false;
        }
        co_await vestagon::captureclock::pause(answer.takes);
        if (!answer.ok) co_return false;
        std::ofstream(destination, std::ios::binary | std::ios::trunc) << std::string(answer.bytes, 'x');
        co_return true;
    }
};

}  // namespace testsupport
