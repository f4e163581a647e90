// Writes the alarm sound "VestagonAlarm.wav": a loud two-tone signal, 0.5 s at 880 Hz then 0.5 s at
// 1320 Hz, 16-bit mono at 44.1 kHz. Each half holds whole cycles, so the sound loops without a click.
//
//   alarm_sound <output.wav>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: alarm_sound <output.wav>\n");
        return 2;
    }
    constexpr int rate = 44100;
    constexpr int half = rate / 2;
    std::vector<float> samples;
    samples.reserve(2 * half);
    for (double frequency : {880.0, 1320.0})
        for (int i = 0; i < half; ++i) {
            double wave = std::sin(2 * std::numbers::pi * frequency * i / rate);
            // A softly clipped sine: louder than a plain one, without the harshness of a square.
            samples.push_back(static_cast<float>(std::clamp(1.6 * wave, -0.9, 0.9)));
        }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(argv[1], SFM_WRITE, &info);
    if (!out) {
        std::fprintf(stderr, "alarm_sound: %s\n", sf_strerror(nullptr));
        return 1;
    }
    bool ok = sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size())) ==
              static_cast<sf_count_t>(samples.size());
    ok = sf_close(out) == 0 && ok;
    return ok ? 0 : 1;
}
