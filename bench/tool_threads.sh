#!/usr/bin/env bash
# The vek tool on 1, 2, 4 and 8 threads: milliseconds per run of blur 5x5,
# resize to half (linear, cubic), warp (linear) and yuv2rgb on a 7680 x 4320
# 8-bit RGB picture, untiled and through 256 x 256 tiles (vek bench: the
# operation between pictures in memory), the speed-up over one thread, and
# OpenCV's time on its default threads where the peer bench is built. Then
# the peak resident memory of file-to-file runs on a PPM of that size.
# Usage: bench/tool_threads.sh [BUILD] [WIDTHxHEIGHT]
set -euo pipefail
build=${1:-build}
size=${2:-7680x4320}
vek="$build/tools/vek/vek"
peer="$build/bench/vek_peer_bench"
[ -x "$vek" ] || { echo "no $vek: build the tool first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 1; }
width=${size%x*}
height=${size#*x}

# name | vek command | options | label in vek bench's output
cases=(
  "blur 5x5|blur|--box 5x5 --border all=replicate|blur --box 5x5 --border all=replicate"
  "resize 1/2 linear|resize|--factor 1/2 --inter linear|resize --factor 1/2 --inter linear"
  "resize 1/2 cubic|resize|--factor 1/2 --inter cubic|resize --factor 1/2 --inter cubic"
  "warp linear|warp|--matrix 0.9848,-0.1736,108.4,0.1736,0.9848,-158.5,2e-5,-1.5e-5,0.9889|warp --matrix 0.9848,-0.1736,108.4,0.1736,0.9848,-158.5,2e-5,-1.5e-5,0.9889"
  "yuv2rgb|yuv2rgb||yuv2rgb"
)
threads=(1 2 4 8)

# OpenCV's milliseconds per case on its default threads, in the order above.
opencv=()
if [ -x "$peer" ] && [ "$size" = 7680x4320 ]; then
  while read -r ms; do opencv+=("$ms"); done < <(
    "$peer" --benchmark_filter='BM_ToolThreads8K' --benchmark_format=csv \
      2>/dev/null | awk -F, '/BM_ToolThreads8K/ {printf "%.2f\n", $3}')
fi

echo "${width}x${height} 8-bit RGB, ms per run (speed-up over 1 thread)"
printf '%-18s %-9s' case way
for t in "${threads[@]}"; do printf ' %15s' "$t thread$([ "$t" = 1 ] || echo s)"; done
printf ' %14s\n' "OpenCV default"
for way in untiled 256x256; do
  tile=()
  [ "$way" = untiled ] || tile=(--tile "$way")
  declare -A ms=()
  for t in "${threads[@]}"; do
    for command in blur resize warp yuv2rgb; do
      while IFS= read -r line; do
        for c in "${cases[@]}"; do
          IFS='|' read -r name _ _ label <<<"$c"
          rest=${line#"$label"}
          if [ "$rest" != "$line" ] && [[ "$rest" =~ ^\ +[0-9] ]]; then
            ms["$name,$t"]=$(awk '{print $(NF-1)}' <<<"$line")
          fi
        done
      done < <("$vek" bench --size "$size" --threads "$t" "${tile[@]}" \
        --only "$command")
    done
  done
  i=0
  for c in "${cases[@]}"; do
    IFS='|' read -r name _ _ _ <<<"$c"
    printf '%-18s %-9s' "$name" "$way"
    one=${ms["$name,1"]}
    for t in "${threads[@]}"; do
      m=${ms["$name,$t"]}
      printf ' %7.2f (%4.1fx)' "$m" "$(awk -v a="$one" -v b="$m" 'BEGIN {print a / b}')"
    done
    if [ "$way" = untiled ] && [ ${#opencv[@]} -gt $i ]; then
      printf ' %14s' "${opencv[$i]}"
    fi
    printf '\n'
    i=$((i + 1))
  done
  unset ms
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  printf 'P6\n%d %d\n255\n' "$width" "$height"
  head -c $((width * height * 3)) /dev/urandom
} >"$work/in.ppm"
picture_mb=$((width * height * 3 / 1048576))
echo
echo "peak resident memory of file-to-file runs, PPM to PPM (${picture_mb} MB each)"
printf '%-18s %-9s %12s %12s\n' case way "1 thread" "8 threads"
for c in "${cases[@]}"; do
  IFS='|' read -r name command options _ <<<"$c"
  for way in untiled 256x256; do
    tile=()
    [ "$way" = untiled ] || tile=(--tile "$way")
    printf '%-18s %-9s' "$name" "$way"
    for t in 1 8; do
      # shellcheck disable=SC2086
      /usr/bin/time -v "$vek" "$command" $options "${tile[@]}" --threads "$t" \
        "$work/in.ppm" "$work/out.ppm" 2>"$work/time.txt"
      peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' \
        "$work/time.txt")
      printf ' %9d MB' $((peak_kb / 1024))
    done
    printf '\n'
  done
done
