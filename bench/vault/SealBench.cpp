// Sealing a clip for the vault, and the AES-256-GCM inside it, for comparison with `openssl speed`.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Kestrane/vault/VaultCrypto.h"

namespace VC = vestagon::VaultCrypto;
namespace crypto = platform::crypto;
using platform::Data;

namespace {

constexpr std::size_t clipSize = 2 * 1024 * 1024;

Data randomData(std::size_t size) {
    auto bytes = crypto::randomBytes(size);
    if (!bytes) std::abort();
    return *bytes;
}

std::vector<Data> recipients(int count) {
    std::vector<Data> keys;
    for (int i = 0; i < count; ++i) keys.push_back(crypto::P256PrivateKey::generate()->publicKey().x963());
    return keys;
}

VC::Meta clipMeta() {
    VC::Meta meta;
    meta.takenAt = platform::Date::fromSince1970(1714566896);
    meta.kind = "unlock";
    meta.device = "Mac";
    meta.timeZone = "Europe/Berlin";
    meta.mime = "video/mp4";
    return meta;
}

// The whole seal as the uploads run it: fresh random values, three recipients.
void BM_SealClip(benchmark::State& state) {
    const Data clip = randomData(static_cast<std::size_t>(state.range(0)));
    const auto keys = recipients(3);
    const auto photoID = platform::UUID::random(), eventID = platform::UUID::random();
    for (auto _ : state) {
        VC::Sealed sealed = VC::seal(clip, clipMeta(), keys, photoID, eventID, {});
        benchmark::DoNotOptimize(sealed.blob.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SealClip)->Arg(clipSize)->Unit(benchmark::kMicrosecond);

// What a seal costs beside the clip: the three recipients' key agreement, derivation and wrap.
void BM_SealEmpty(benchmark::State& state) {
    const auto keys = recipients(3);
    const auto photoID = platform::UUID::random(), eventID = platform::UUID::random();
    for (auto _ : state) {
        VC::Sealed sealed = VC::seal({}, clipMeta(), keys, photoID, eventID, {});
        benchmark::DoNotOptimize(sealed.blob.data());
    }
}
BENCHMARK(BM_SealEmpty)->Unit(benchmark::kMicrosecond);

// The stand-in's AES-256-GCM alone, into a reused buffer (as `openssl speed` measures it).
void BM_AesGcm(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const Data input = randomData(size);
    const Data key = randomData(32), nonce = randomData(12), aad = randomData(54);
    Data out(size + crypto::gcmTagSize);
    for (auto _ : state) {
        if (!crypto::aesGCMSealInto(key, nonce, input, aad, out)) state.SkipWithError("seal failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AesGcm)->Arg(16384)->Arg(clipSize)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
