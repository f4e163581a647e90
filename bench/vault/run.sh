#!/usr/bin/env bash
# Builds the release benchmarks, seals a 2 MiB clip for three recipients, measures `openssl speed` for
# AES-256-GCM in the same run, and prints the ratio of our AES-GCM throughput to OpenSSL's.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

run_benchmark vault --benchmark_out="$out/bench.json" --benchmark_out_format=json

# Machine-readable lines: "+F:<n>:AES-256-GCM:<bytes/s per block size>..."
openssl speed -mr -seconds 3 -evp aes-256-gcm 2>/dev/null | grep '^+F:' | tail -1 >"$out/speed-blocks"
openssl speed -mr -seconds 3 -bytes 2097152 -evp aes-256-gcm 2>/dev/null | grep '^+F:' | tail -1 >"$out/speed-clip"

python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
bench = json.load(open(f"{out}/bench.json"))
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

def median(name):
    for b in bench["benchmarks"]:
        if b["name"] == f"{name}_median":
            return b
    sys.exit(f"no median for {name}")

def seconds(b):
    return b["cpu_time"] * scale[b["time_unit"]]

clip = 2 * 1024 * 1024
seal = seconds(median("BM_SealClip/2097152"))
empty = seconds(median("BM_SealEmpty"))
aes_in_seal = clip / (seal - empty)
aes_alone = median("BM_AesGcm/2097152")["bytes_per_second"]
openssl_16k = float(open(f"{out}/speed-blocks").read().strip().split(":")[-1])
openssl_clip = float(open(f"{out}/speed-clip").read().strip().split(":")[-1])

gb = lambda v: f"{v / 1e9:.2f} GB/s"
print()
print(f"seal of a 2 MiB clip for 3 recipients: {seal * 1e6:.0f} us ({gb(clip / seal)} end to end)")
print(f"  of which the recipients (ECDH, HKDF, key wraps) and header: {empty * 1e6:.0f} us")
print(f"  AES-256-GCM of the clip inside the seal: {gb(aes_in_seal)}")
print(f"stand-in AES-256-GCM on 2 MiB, buffer reused: {gb(aes_alone)}")
print(f"openssl speed -evp aes-256-gcm: {gb(openssl_16k)} (16 KiB blocks), {gb(openssl_clip)} (2 MiB)")
print(f"ratio, AES-GCM inside the seal / openssl 16 KiB: {aes_in_seal / openssl_16k:.2f}  (goal >= 1.0)")
print(f"ratio, AES-GCM inside the seal / openssl 2 MiB:  {aes_in_seal / openssl_clip:.2f}")
print(f"ratio, stand-in AES-GCM / openssl 16 KiB:        {aes_alone / openssl_16k:.2f}")
print(f"ratio, whole seal / openssl 16 KiB:              {clip / seal / openssl_16k:.2f}")
PY
