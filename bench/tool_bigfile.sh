#!/usr/bin/env bash
# Peak resident memory of the vek tool blurring a picture larger than memory
# would comfortably hold: a 20000 x 20000 8-bit RGB PPM (1.2 GB) blurred 5x5
# through 256 x 256 tiles read from and written to the files in place.
# Usage: bench/tool_bigfile.sh [BUILD] [WIDTHxHEIGHT]
set -euo pipefail
build=${1:-build}
size=${2:-20000x20000}
vek="$build/tools/vek/vek"
[ -x "$vek" ] || { echo "no $vek: build the tool first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 1; }
width=${size%x*}
height=${size#*x}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  printf 'P6\n%d %d\n255\n' "$width" "$height"
  head -c $((width * height * 3)) /dev/urandom
} >"$work/in.ppm"

/usr/bin/time -v "$vek" blur --box 5x5 --tile 256x256 "$work/in.ppm" \
  "$work/out.ppm" 2>"$work/time.txt"
peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
wall=$(awk -F'): ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
[ "$(stat -c %s "$work/out.ppm")" -eq "$(stat -c %s "$work/in.ppm")" ]
echo "blur 5x5, ${width}x${height} 8-bit RGB PPM, 256x256 tiles:" \
  "peak RSS $((peak_kb / 1024)) MB, wall $wall"
