#!/usr/bin/env bash
# Grading benchmarks: medians over repetitions for 1, 4 and 8 threads at preview 720p, video 1080p
# and full 3/12/48 MP, with CPU time, page faults and the 48 MP peak extra memory; then each of
# preview, video and the full 12 MP grade against an ffmpeg chain doing only a part of the work
# (the look's cube, a Gaussian blur of the clarity's sigma and grain), in turns on 8 threads.
set -euo pipefail
BENCH_BUILD=${BENCH_BUILD:-build-bench}
export QT_QPA_PLATFORM=offscreen
tool="$BENCH_BUILD/bench/services/grading/grading_tool"
"$BENCH_BUILD/bench/services/grading/bench_grading" \
  --benchmark_repetitions="${GRADING_REPETITIONS:-5}" --benchmark_report_aggregates_only=true \
  --benchmark_filter="${GRADING_FILTER:-.}" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=5
# ffmpeg_ms <case> <w> <h>: milliseconds per frame of the chain, the read-only pass taken off
ffmpeg_ms() {
  local sigma chain start mid end
  sigma=$("$tool" sigma "$1")
  chain="lut3d=file=$work/$1.cube:interp=trilinear,gblur=sigma=$sigma,noise=alls=7:allf=t"
  run() {
    ffmpeg -hide_banner -loglevel error -f rawvideo -pix_fmt rgba -s "$2x$3" -stream_loop $((frames - 1)) \
      -i "$work/$1.rgba" -threads 8 -filter_threads 8 -vf "$4" -f null -
  }
  start=$(date +%s%N); run "$1" "$2" "$3" "$chain"; mid=$(date +%s%N); run "$1" "$2" "$3" null; end=$(date +%s%N)
  echo "$start $mid $end $frames" | awk '{printf "%.2f", (($2 - $1) - ($3 - $2)) / 1e6 / $4}'
}
# A preview or video grade runs as a stream: a second of frames per round, so its median is a
# steady frame's and not the first few's, which fill the buffer pools.
for size in "preview-720p 1280 720 30" "video-1080p 1920 1080 30" "full-12mp 4032 3024 6"; do
  set -- $size
  "$tool" source "$1" "$work/$1.rgba"
  "$tool" cube "$1" "$work/$1.cube"
  best_ours=1e9; best_ffmpeg=1e9; cpu=0; faults=0
  for _ in 1 2 3; do
    "$tool" run "$1" 8 "$4" > "$work/ours.txt"
    t=$(awk '/best_wall_ms/ {print $2}' "$work/ours.txt")
    best_ours=$(echo "$t $best_ours" | awk '{print ($1 < $2) ? $1 : $2}')
    cpu=$(awk '/cpu_ms/ {print $4}' "$work/ours.txt" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
    faults=$(awk '/faults/ {print $6}' "$work/ours.txt" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
    t=$(ffmpeg_ms "$1" "$2" "$3")
    best_ffmpeg=$(echo "$t $best_ffmpeg" | awk '{print ($1 < $2) ? $1 : $2}')
  done
  echo "$1 ($2x$3), 8 threads: ours ${best_ours} ms wall (median ${cpu} ms CPU, ${faults} faults per grade)" \
    "= $(echo "$best_ours $best_ffmpeg" | awk '{printf "%.2f", $1 / $2}')x ffmpeg's lut3d + gblur + noise" \
    "(${best_ffmpeg} ms per frame); load $(cut -d' ' -f1-3 /proc/loadavg)"
done
