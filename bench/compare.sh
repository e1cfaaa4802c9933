#!/usr/bin/env bash
# Runs vek_bench at dispatch levels 0, 1 and 2 and the OpenCV peer benchmark
# (when it was built) from an existing build folder, pinned to one core, and
# prints the medians of three repetitions side by side. Builds nothing.
# Usage: bench/compare.sh BUILD_DIR [BENCHMARK_FILTER]
# VEK_BENCH_CORE picks the core (default: the last one).
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [BENCHMARK_FILTER]}
filter=${2:-'BM_(Blur|Copy|Memcpy)'}
[ -x "$build/bench/vek_bench" ] || { echo "no $build/bench/vek_bench" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "${VEK_BENCH_CORE:-$(($(nproc) - 1))}")
fi
args=(--benchmark_filter="$filter" --benchmark_repetitions=3
      --benchmark_report_aggregates_only=true --benchmark_format=json)

# A level that this build or processor lacks runs the level below it: its
# column stays empty, and so do the levels above it.
level_of() {
  python3 -c 'import json, sys
print(json.load(open(sys.argv[1]))["context"].get("vek cpu level"))' "$1"
}
for level in 0 1 2; do
  echo "vek_bench at level $level ..." >&2
  "${pin[@]}" "$build/bench/vek_bench" --vek-cpu-level=$level "${args[@]}" \
    >"$out/$level.json"
  if [ "$(level_of "$out/$level.json")" != "$level" ]; then
    echo "level $level not available here" >&2
    rm "$out/$level.json"
    break
  fi
done
if [ -x "$build/bench/vek_peer_bench" ]; then
  echo "vek_peer_bench ..." >&2
  "${pin[@]}" "$build/bench/vek_peer_bench" "${args[@]}" >"$out/peer.json"
fi

python3 - "$out" <<'PY'
import json, os, sys

out = sys.argv[1]
columns = [("scalar", "0"), ("SSE2", "1"), ("AVX2", "2"), ("peer", "peer")]

def medians(name):
    """Median runs by case; {} for a run that was not made."""
    path = os.path.join(out, name + ".json")
    if not os.path.exists(path):
        return {}
    data = json.load(open(path))
    return {b["run_name"]: b for b in data["benchmarks"]
            if b.get("aggregate_name") == "median"}

def seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return run["cpu_time"] * scale[run["time_unit"]]

def figure(run):
    if "ns/pixel" in run:
        return "%.3f ns/px" % (run["ns/pixel"] * 1e9)
    if "bytes_per_second" in run:
        return "%.2f GB/s" % (run["bytes_per_second"] / 1e9)
    return "%.3f ms" % (seconds(run) * 1e3)

runs = {label: medians(name) for label, name in columns}
cases = list(runs["scalar"])
header = ["case"] + [label for label, _ in columns] + ["best/peer"]
rows = []
for case in cases:
    cells = [runs[label].get(case) for label, _ in columns]
    row = [case[3:] if case.startswith("BM_") else case]
    row += [figure(c) if c else "-" for c in cells]
    vek = [seconds(c) for c in cells[:3] if c]
    peer = cells[3]
    row.append("%.2f" % (min(vek) / seconds(peer)) if vek and peer else "-")
    rows.append(row)
widths = [max(len(r[i]) for r in [header] + rows) for i in range(len(header))]
for r in [header] + rows:
    print("  ".join(c.ljust(w) if i == 0 else c.rjust(w)
                    for i, (c, w) in enumerate(zip(r, widths))))
print("\nbest/peer: time of vek's fastest level over the peer's time "
      "(below 1: vek is faster); -: not measured here")
PY
