#!/usr/bin/env bash
# Batch export: 12 MP photos with the backdrop off (20) and on, and a 10 s 1080p30 clip with
# sound through the graded video export; then the ffmpeg command line on the same clip (decode,
# lut3d with the export recipe's cube, libx264 with our settings, sound copied, fast start) and on
# the same 20 photos (JPEG in, lut3d + a Gaussian blur of the clarity's sigma + grain, JPEG out),
# and the ratios. $BENCH_BUILD is the Release build folder.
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
batch_line=$(grep 'BM_ExportPhotos12MP/0' "$work/ours.txt" | head -1)
counter() { echo "$batch_line" | grep -o "$1=[0-9.]*[k]*" | cut -d= -f2 | sed 's/k$/e3/' | awk '{printf "%.2f", $1}'; }
photos_per_s=$(counter photos_per_s); cores=$(counter cores_used); peak=$(counter peak_rss_mb)

mkdir "$work/photos" "$work/out"
"$tool" photos "$work/photos"
sigma=$("$BENCH_BUILD/bench/services/grading/grading_tool" sigma full-12mp-shop)
photos=$(ls "$work/photos" | wc -l)
best_batch=999
for _ in 1 2 3; do
  start=$(date +%s.%N)
  ffmpeg -hide_banner -loglevel error -y -framerate 1 -i "$work/photos/p%02d.jpg" -threads 8 -filter_threads 8 \
    -vf "lut3d=file=$work/cube.cube:interp=trilinear,gblur=sigma=$sigma,noise=alls=7:allf=t" -q:v 2 "$work/out/%02d.jpg"
  end=$(date +%s.%N)
  best_batch=$(echo "$start $end $best_batch" | awk '{t = $2 - $1; print (t < $3) ? t : $3}')
done
ffmpeg_photos_per_s=$(echo "$photos $best_batch" | awk '{printf "%.2f", $1 / $2}')
echo "batch export, backdrop off, $photos x 12 MP: ours ${photos_per_s} photos/s using ${cores} cores," \
  "peak RSS ${peak} MB; ffmpeg (JPEG, lut3d + gblur + noise, JPEG, 8 threads) ${ffmpeg_photos_per_s} photos/s;" \
  "ratio ours/ffmpeg $(echo "$photos_per_s $ffmpeg_photos_per_s" | awk '{printf "%.2f", $1 / $2}')x;" \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"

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
  "time ratio ours/ffmpeg $(echo "$ours $best" | awk '{printf "%.2f", $1 / $2}'); load $(cut -d' ' -f1-3 /proc/loadavg)"
