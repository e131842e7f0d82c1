#!/usr/bin/env bash
# Imaging benchmarks: cube build and cache, cube stage, p95, decode; then the cube stage against
# the one-pass memory floor (every byte read and written once, measured in turns in the same run)
# and against ffmpeg's lut3d (trilinear) on the same cube, frame and thread count.
set -euo pipefail
BENCH_BUILD=${BENCH_BUILD:-build-bench}
export QT_QPA_PLATFORM=offscreen
"$BENCH_BUILD/bench/services/imaging/bench_imaging" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BENCH_BUILD/bench/services/imaging/imaging_lut_tool" prepare "$work" | tee "$work/ours.txt"
ours=$(awk '/ours_ms/ {print $2}' "$work/ours.txt")
floor=$(awk '/floor_ms/ {print $2}' "$work/ours.txt")

frames=10
run_ffmpeg() { # run_ffmpeg <filter> -> wall seconds for $frames frames
  local start end
  start=$(date +%s.%N)
  ffmpeg -hide_banner -loglevel error -f rawvideo -pix_fmt rgba -s 4000x3000 -stream_loop $((frames - 1)) \
    -i "$work/input.rgba" -threads 8 -filter_threads 8 -vf "$1" -f null - 
  end=$(date +%s.%N)
  echo "$start $end" | awk '{print $2 - $1}'
}
lut="lut3d=file=$work/cube.cube:interp=trilinear"
best_lut=999; best_null=999
for _ in 1 2 3; do
  t=$(run_ffmpeg "$lut"); best_lut=$(echo "$t $best_lut" | awk '{print ($1 < $2) ? $1 : $2}')
  t=$(run_ffmpeg null); best_null=$(echo "$t $best_null" | awk '{print ($1 < $2) ? $1 : $2}')
done
ffmpeg_ms=$(echo "$best_lut $best_null $frames" | awk '{print ($1 - $2) * 1000 / $3}')

ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgba -s 4000x3000 -i "$work/input.rgba" \
  -threads 8 -filter_threads 8 -vf "$lut" -frames:v 1 -f rawvideo -pix_fmt rgba "$work/ffmpeg.rgba"
"$BENCH_BUILD/bench/services/imaging/imaging_lut_tool" compare "$work/ours.rgba" "$work/ffmpeg.rgba"

echo "cube stage, 12 MP RGBA8, 8 threads: ours ${ours} ms = $(echo "$ours $floor" | awk '{printf "%.1f", $1 / $2}')x" \
  "the one-pass memory floor (${floor} ms); ffmpeg lut3d ${ffmpeg_ms} ms per frame" \
  "(speed-up $(echo "$ffmpeg_ms $ours" | awk '{printf "%.1f", $1 / $2}')x); load $(cut -d' ' -f1-3 /proc/loadavg)"
