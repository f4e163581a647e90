// Sealing a clip for the vault, and the AES-256-GCM inside it, for comparison with `openssl speed`.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "Kestrane/vault/VaultCrypto.h"
#include "platform/foundation/Files.h"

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

// The whole seal from the caller's bytes into a new blob, as the uploads seal a shrunk photo: fresh random values,
// three recipients.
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

/// The clip in a file of its own, removed with it.
class ClipFile {
public:
    explicit ClipFile(const Data& clip) {
        std::string name = (std::filesystem::temp_directory_path() / "seal-bench-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd < 0) std::abort();
        ::close(fd);
        path_ = name;
        if (!platform::writeFileAtomically(path_, clip).ok()) std::abort();
    }
    ~ClipFile() { std::filesystem::remove(path_); }
    ClipFile(const ClipFile&) = delete;
    ClipFile& operator=(const ClipFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The whole seal as the uploads run it for a clip: its file read straight to its place in a new blob and encrypted
// there.
void BM_SealClipFromFile(benchmark::State& state) {
    const ClipFile file(randomData(static_cast<std::size_t>(state.range(0))));
    const auto keys = recipients(3);
    const auto photoID = platform::UUID::random(), eventID = platform::UUID::random();
    for (auto _ : state) {
        VC::InPlaceSeal sealing(clipMeta(), keys, photoID, eventID, {});
        platform::Buffer blob;
        if (!sealing.readPhoto(file.path(), clipSize, blob).ok()) state.SkipWithError("read failed");
        VC::Sealed sealed = std::move(sealing).seal(std::move(blob));
        benchmark::DoNotOptimize(sealed.blob.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SealClipFromFile)->Arg(clipSize)->Unit(benchmark::kMicrosecond);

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

/// CPU time of this thread, in microseconds.
double cpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The seal's AES-256-GCM beside OpenSSL's own on the same 2 MiB, in turn in every iteration, so that a swing
// of the machine's load falls on both: a seal less a seal of nothing (its recipients and header), against one EVP
// call over the same bytes in place (what `openssl speed -bytes` times). The ratio is OpenSSL's time over the
// seal's, the median of the iterations'. Argument 0: the seal in place over a blob it owns, the clip put there once
// (each seal encrypts the last one's ciphertext again, as the EVP call does its own output); 1: the seal as the
// uploads run it, the clip's file read straight into a new blob and encrypted there, the read timed apart (its own
// figure, and with the seal's AES-GCM in "ratio_with_read").
void BM_SealBesideOpenSSL(benchmark::State& state) {
    const bool fromFile = state.range(0) == 1;
    const Data clip = randomData(clipSize);
    const ClipFile file(clip);
    const auto keys = recipients(3);
    const auto photoID = platform::UUID::random(), eventID = platform::UUID::random();
    const Data key = randomData(32), nonce = randomData(12);
    Data inPlace = clip;
    platform::Buffer blob;
    std::size_t offset = 0;
    if (!fromFile) {
        // Every seal of these inputs has a header of the same length, so the clip stays where it is.
        const VC::InPlaceSeal sizing(clipMeta(), keys, photoID, eventID, {});
        offset = sizing.photoOffset();
        blob.resize(sizing.blobSize(clipSize));
        std::copy_n(clip.data(), clip.size(), blob.data() + offset);
    }
    double readTime = 0;
    auto sealClip = [&] {
        VC::InPlaceSeal sealing(clipMeta(), keys, photoID, eventID, {});
        if (fromFile) {
            platform::Buffer read;
            const double readFrom = cpuMicroseconds();
            if (!sealing.readPhoto(file.path(), clipSize, read).ok()) state.SkipWithError("read failed");
            readTime = cpuMicroseconds() - readFrom;
            return std::move(sealing).seal(std::move(read));
        }
        if (sealing.photoOffset() != offset) state.SkipWithError("the header's length changed");
        return std::move(sealing).seal(std::move(blob));
    };
    auto sealNothing = [&] {
        VC::InPlaceSeal sealing(clipMeta(), keys, photoID, eventID, {});
        const std::size_t size = sealing.blobSize(0);
        return std::move(sealing).seal(platform::Buffer(size));
    };
    std::vector<double> ratios, withRead, seals, reads, references;
    for (auto _ : state) {
        const double start = cpuMicroseconds();
        VC::Sealed sealed = sealClip();
        const double sealedAt = cpuMicroseconds();
        VC::Sealed empty = sealNothing();
        const double emptyAt = cpuMicroseconds();
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int written = 0;
        if (EVP_EncryptInit_ex2(ctx, EVP_aes_256_gcm(), key.data(), nonce.data(), nullptr) != 1 ||
            EVP_EncryptUpdate(ctx, inPlace.data(), &written, inPlace.data(), static_cast<int>(inPlace.size())) != 1)
            state.SkipWithError("openssl failed");
        EVP_CIPHER_CTX_free(ctx);
        const double referenceAt = cpuMicroseconds();
        benchmark::DoNotOptimize(sealed.blob.data());
        benchmark::DoNotOptimize(empty.blob.data());
        benchmark::DoNotOptimize(inPlace.data());
        if (!fromFile) blob = std::move(sealed.blob);
        const double aes = (sealedAt - start) - readTime - (emptyAt - sealedAt);
        const double reference = referenceAt - emptyAt;
        seals.push_back(aes);
        reads.push_back(readTime);
        references.push_back(reference);
        if (aes > 0) ratios.push_back(reference / aes);
        if (aes + readTime > 0) withRead.push_back(reference / (aes + readTime));
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["ratio"] = median(ratios);
    state.counters["seal_aes_gbps"] = static_cast<double>(clipSize) / median(seals) / 1e3;
    state.counters["openssl_gbps"] = static_cast<double>(clipSize) / median(references) / 1e3;
    if (fromFile) {
        state.counters["ratio_with_read"] = median(withRead);
        state.counters["read_gbps"] = static_cast<double>(clipSize) / median(reads) / 1e3;
    }
}
BENCHMARK(BM_SealBesideOpenSSL)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
