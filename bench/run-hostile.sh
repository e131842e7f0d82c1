#!/usr/bin/env bash
# Peak memory of hostile inputs, each step in a process of its own under /usr/bin/time -v: a long
# product code stamped on a photo and in the settings preview, library thumbnails of 2 kB progressive
# JPEGs whose headers claim 20000 x 20000 and 40000 x 40000, the start-up preload over 24 of them, and
# the QR sheet's album scan of a 9500 x 9500 photo.
set -euo pipefail
BENCH_BUILD=${BENCH_BUILD:-build-bench}
export QT_QPA_PLATFORM=offscreen
tool="$BENCH_BUILD/bench/services/imaging/hostile_input_tool"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() { # measure <label> <args...>
  local label=$1; shift
  local out
  out=$(/usr/bin/time -v "$tool" "$@" 2>"$work/time.txt" | tail -1) || true
  local kb seconds
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
  printf '%-44s peak RSS %7d MB  %8s  %s\n' "$label" $((kb / 1024)) "$seconds" "$out"
}

"$tool" write-photo 9500 "$work/photo9500.jpg"
measure "stamp, 5,000-character code" stamp 5000
measure "stamp, 10,000-character code" stamp 10000
measure "settings preview, 1,000,000-character code" preview 1000000
measure "thumbnail, progressive 20000 x 20000 claim" thumbnail 20000
measure "thumbnail, progressive 40000 x 40000 claim" thumbnail 40000
measure "preload, 24 x 20000 x 20000 claims" preload 20000
measure "album scan, 9500 x 9500 photo" albumscan "$work/photo9500.jpg"
