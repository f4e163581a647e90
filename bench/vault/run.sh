#!/usr/bin/env bash
# Builds the release benchmarks, seals a 2 MiB clip for three recipients, measures `openssl speed` for
# AES-256-GCM on the same 2 MiB (and on its 16 KiB blocks) in the same run, and prints the ratio of the seal's
# AES-GCM throughput to OpenSSL's, in turn with one in-place EVP call: the seal in place over a blob it owns, and
# the seal as the uploads run it, the clip's file read straight into a new blob and encrypted there.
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
fromFile = seconds(median("BM_SealClipFromFile/2097152"))
empty = seconds(median("BM_SealEmpty"))
aes_in_seal = clip / (seal - empty)
aes_alone = median("BM_AesGcm/2097152")["bytes_per_second"]
openssl_16k = float(open(f"{out}/speed-blocks").read().strip().split(":")[-1])
openssl_clip = float(open(f"{out}/speed-clip").read().strip().split(":")[-1])

gb = lambda v: f"{v / 1e9:.2f} GB/s"
paired = median("BM_SealBesideOpenSSL/0")
uploads = median("BM_SealBesideOpenSSL/1")
print()
print(f"figure: vault seal, AES-256-GCM of a 2 MiB clip inside the seal, in place over its blob, in turn with OpenSSL's "
      f"EVP on the same 2 MiB in place: {paired['seal_aes_gbps']:.2f} GB/s against {paired['openssl_gbps']:.2f} GB/s "
      f"(CPU time); paired ratio {paired['ratio']:.3f} (goal >= 1.0)")
print(f"  as the uploads run it, the clip's file read straight into a new blob and encrypted there: "
      f"{uploads['seal_aes_gbps']:.2f} GB/s against {uploads['openssl_gbps']:.2f} GB/s; paired ratio "
      f"{uploads['ratio']:.3f}; the read {uploads['read_gbps']:.2f} GB/s, with it {uploads['ratio_with_read']:.3f}")
print(f"  apart: the seal's AES-GCM from the caller's bytes {gb(aes_in_seal)}; openssl speed -evp aes-256-gcm {gb(openssl_clip)} on 2 MiB "
      f"({aes_in_seal / openssl_clip:.2f}), {gb(openssl_16k)} on 16 KiB blocks ({aes_in_seal / openssl_16k:.2f})")
print(f"  the whole seal for 3 recipients as the uploads run it (the clip's file read into its blob, encrypted there): "
      f"{fromFile * 1e6:.0f} us ({gb(clip / fromFile)} end to end), of which the recipients (ECDH, HKDF, key wraps) "
      f"and header {empty * 1e6:.0f} us; from the clip's bytes in memory into a new blob {seal * 1e6:.0f} us")
print(f"  the stand-in's AES-256-GCM on 2 MiB into a reused buffer: {gb(aes_alone)}")
PY
