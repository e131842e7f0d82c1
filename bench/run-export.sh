#!/usr/bin/env bash
# Batch export: 12 MP photos with the backdrop off and on, and a 10 s 1080p30 clip with sound
# through the graded video export; then the ffmpeg command line on the same clip (decode, lut3d
# with the export recipe's cube, libx264 with our settings, sound copied, fast start) and the
# time ratio. $BENCH_BUILD is the Release build folder.
set -euo pipefail
BENCH_BUILD=${BENCH_BUILD:-build-bench}
export QT_QPA_PLATFORM=offscreen
tool="$BENCH_BUILD/bench/screens/batch/bench_export"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=300
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 \
  -f lavfi -i sine=frequency=440:sample_rate=48000 -t 10 -pix_fmt yuv420p -c:v libx264 -preset veryfast \
  -crf 18 -c:a aac "$work/clip.mov"
"$tool" cube "$work/cube.cube"

BENCH_EXPORT_CLIP="$work/clip.mov" BENCH_EXPORT_CLIP_FRAMES=$frames "$tool" "$@" | tee "$work/ours.txt"
ours=$(grep -o 'best_s=[0-9.]*' "$work/ours.txt" | head -1 | cut -d= -f2)

best=999
for _ in 1 2 3; do
  start=$(date +%s.%N)
  ffmpeg -hide_banner -loglevel error -y -i "$work/clip.mov" -vf "lut3d=file=$work/cube.cube:interp=trilinear" \
    -pix_fmt yuv420p -color_range tv -colorspace bt709 -color_primaries bt709 -color_trc bt709 \
    -c:v libx264 -preset veryfast -crf 18 -g 30 -c:a copy -movflags +faststart -f mov "$work/ffmpeg.mov"
  end=$(date +%s.%N)
  best=$(echo "$start $end $best" | awk '{t = $2 - $1; print (t < $3) ? t : $3}')
done
echo "$frames frames 1920x1080 H.264 crf 18 veryfast, sound copied:" \
  "ours (whole grade) $(echo "$frames $ours" | awk '{printf "%.1f", $1 / $2}') fps," \
  "ffmpeg (lut3d only) $(echo "$frames $best" | awk '{printf "%.1f", $1 / $2}') fps," \
  "time ratio ours/ffmpeg $(echo "$ours $best" | awk '{printf "%.2f", $1 / $2}')"
