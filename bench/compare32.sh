#!/usr/bin/env bash
# Builds vek_bench for x86-64 and for 32-bit x86 (cmake/i686-linux-gnu.cmake),
# runs both at their best level pinned to one core, alternating between the
# two for several rounds so that a change of load falls on both, and prints
# every case with the 32-bit time, the 64-bit time and their ratio (medians
# over the rounds of the medians of three repetitions).
# Usage: bench/compare32.sh [BENCHMARK_FILTER]
# VEK_BENCH_CORE picks the core (default: the last one); VEK_BENCH_JOBS the
# build's parallel jobs (default: 6); VEK_BENCH_ROUNDS the rounds (default: 3).
set -euo pipefail
cd "$(dirname "$0")/.."
filter=${1:-.}
jobs=${VEK_BENCH_JOBS:-6}
rounds=${VEK_BENCH_ROUNDS:-3}

build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
    -DVEK_BUILD_TESTS=OFF -DVEK_BUILD_EXAMPLES=OFF -DVEK_BUILD_TOOL=OFF "$@" \
    >/dev/null
  cmake --build "$dir" -j "$jobs" --target vek_bench >/dev/null
}
echo "building build-bench64 and build-bench32 ..." >&2
build build-bench64
build build-bench32 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "${VEK_BENCH_CORE:-$(($(nproc) - 1))}")
fi
for round in $(seq "$rounds"); do
  for bits in 64 32; do
    echo "vek_bench, $bits-bit, round $round of $rounds ..." >&2
    "${pin[@]}" "build-bench$bits/bench/vek_bench" --benchmark_filter="$filter" \
      --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
      --benchmark_format=json >"$out/$bits.$round.json"
  done
done

python3 - "$out" "$rounds" <<'PY'
import json, os, sys

out, rounds = sys.argv[1], int(sys.argv[2])

def seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return run["cpu_time"] * scale[run["time_unit"]]

# Each case's run of median time over the rounds.
def medians(bits):
    level, rounds_of = None, {}
    for r in range(1, rounds + 1):
        data = json.load(open(os.path.join(out, "%s.%d.json" % (bits, r))))
        level = data["context"].get("vek cpu level")
        for b in data["benchmarks"]:
            if b.get("aggregate_name") == "median":
                rounds_of.setdefault(b["run_name"], []).append(b)
    runs = {case: sorted(rs, key=seconds)[len(rs) // 2]
            for case, rs in rounds_of.items()}
    return level, runs

def figure(run):
    if "ns/pixel" in run:
        return "%.3f ns/px" % (run["ns/pixel"] * 1e9)
    return "%.3f ms" % (seconds(run) * 1e3)

level32, runs32 = medians("32")
level64, runs64 = medians("64")
header = ["case", "32-bit", "64-bit", "32/64"]
rows = []
for case, run64 in runs64.items():
    run32 = runs32.get(case)
    name = case[3:] if case.startswith("BM_") else case
    ratio = "%.2f" % (seconds(run32) / seconds(run64)) if run32 else "-"
    rows.append([name, figure(run32) if run32 else "-", figure(run64), ratio])
widths = [max(len(r[i]) for r in [header] + rows) for i in range(len(header))]
for r in [header] + rows:
    print("  ".join(c.ljust(w) if i == 0 else c.rjust(w)
                    for i, (c, w) in enumerate(zip(r, widths))))
print("\nlevels: 32-bit %s, 64-bit %s (0 scalar, 1 SSE2, 2 AVX2); "
      "32/64: 32-bit time over 64-bit time" % (level32, level64))
PY
