#!/usr/bin/env bash
# Recording: scaling, grading and encoding at 1080x1920, written frames per second per codec, a
# 10 s real-time recording (drops, stop to report), sound against pictures over 60 s; then the
# same camera frames through the ffmpeg command line (crop and scale, lut3d with our look's cube,
# libx264 with our settings) beside our path (the whole grade), and the ratio.
set -euo pipefail
BENCH_BUILD=${BENCH_BUILD:-build-bench}
export QT_QPA_PLATFORM=offscreen
"$BENCH_BUILD/bench/services/video/bench_video" "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=90
"$BENCH_BUILD/bench/services/video/video_ffmpeg_tool" prepare "$work" $frames | tee "$work/ours.txt"
ours=$(awk '/ours_s/ {print $2}' "$work/ours.txt")

# The part of a 1280x720 frame that fills 1080x1920 (as the recorder keeps it), then the cube.
filter="crop=404:720:438:0,scale=1080:1920:flags=bilinear,lut3d=file=$work/cube.cube:interp=trilinear"
best=999
for _ in 1 2 3; do
  start=$(date +%s.%N)
  ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt nv12 -s 1280x720 -framerate 30 -i "$work/frames.nv12" \
    -filter_threads 8 -vf "$filter" -pix_fmt yuv420p -color_range tv -colorspace bt709 \
    -c:v libx264 -preset veryfast -b:v 20M -g 30 -threads 8 -an -f mov "$work/ffmpeg.mov"
  end=$(date +%s.%N)
  best=$(echo "$start $end $best" | awk '{t = $2 - $1; print (t < $3) ? t : $3}')
done
echo "$frames frames 1280x720 -> 1080x1920 H.264 20 Mb/s, 8 threads:" \
  "ours (whole grade) $(echo "$frames $ours" | awk '{printf "%.1f", $1 / $2}') fps," \
  "ffmpeg (lut3d only) $(echo "$frames $best" | awk '{printf "%.1f", $1 / $2}') fps," \
  "time ratio ours/ffmpeg $(echo "$ours $best" | awk '{printf "%.2f", $1 / $2}')"
