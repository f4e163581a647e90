#!/usr/bin/env bash
# Builds the release benchmark, makes PIN records (PBKDF2-HMAC-SHA256, 210,000 rounds), runs `openssl kdf`
# on the same derivation in the same run, timed the same way (repetitions of at least one second, median),
# and prints the ratio of our time to OpenSSL's. The openssl figure is shown as measured (with its process
# start) and without its process start (the time of the same command with 1 round taken off).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

run_benchmark owner --benchmark_out="$out/bench.json" --benchmark_out_format=json

/usr/bin/python3 - "$out" <<'PY'
import json, statistics, subprocess, sys, time

out = sys.argv[1]
bench = json.load(open(f"{out}/bench.json"))
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

def median(name):
    for b in bench["benchmarks"]:
        if b["name"].split("/")[0] == name and b.get("aggregate_name") == "median":
            return b["real_time"] * scale[b["time_unit"]]
    sys.exit(f"no median for {name}")

def openssl(rounds):
    # A fixed test password and salt: nothing secret reaches the command line.
    command = ["openssl", "kdf", "-keylen", "32", "-kdfopt", "digest:SHA256", "-kdfopt", "pass:482916",
               "-kdfopt", "salt:vestagon-salt-16", "-kdfopt", f"iter:{rounds}", "PBKDF2"]
    reps = []
    for _ in range(5):  # like --benchmark_repetitions=5, each at least one second
        runs, start = 0, time.perf_counter()
        while True:
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
            runs += 1
            elapsed = time.perf_counter() - start
            if elapsed >= 1.0:
                break
        reps.append(elapsed / runs)
    return statistics.median(reps)

record = median("BM_SecretRecord")
check = median("BM_RecordCheck")
kdf = openssl(210000)
start = openssl(1)
derivation = kdf - start

ms = lambda s: f"{s * 1e3:.1f} ms"
print()
print(f"one PIN record (salt draw and PBKDF2, 210,000 rounds): {ms(record)}")
print(f"one check of a candidate against a record:             {ms(check)}")
print(f"openssl kdf PBKDF2 210,000 rounds, per command:        {ms(kdf)}")
print(f"  of which the command's start (same command, 1 round): {ms(start)}")
print(f"ratio, record / openssl kdf without its start: {record / derivation:.2f}  (goal <= 1.1)")
print(f"ratio, record / openssl kdf as measured:       {record / kdf:.2f}")
PY
