#!/usr/bin/env bash
# Cut-out speed (Google Benchmark); quality through the app's paths (editor preview, editor save,
# batch export, and the bare network) on the held-out ray-marched scenes and on the real photos
# with drawn outlines; the real-photo contact sheet; the peak memory (maximum resident set size
# under /usr/bin/time -v) of a batch export with the backdrop on and of an editor session.
# $BENCH_BUILD is the Release build folder; masks, tables and the sheet land in
# $BENCH_BUILD/cutout-eval. The "tuning" split and the first-built "studio" scenes are for working
# out the finder's constants; the sets reported are "held" and "photos".
set -euo pipefail
BENCH_BUILD=${BENCH_BUILD:-build-bench}
export QT_QPA_PLATFORM=offscreen
out="$BENCH_BUILD/cutout-eval"
eval_tool="$BENCH_BUILD/bench/services/cutout/cutout_eval"

"$BENCH_BUILD/bench/services/cutout/bench_cutout" --benchmark_min_time=0.5
for set in held photos; do
  "$eval_tool" paths "$out" "$set" | tee "$out-$set.txt"
done
"$eval_tool" sheet "$out"

peak() { # peak <label> <command...>
  local log
  log=$(mktemp)
  /usr/bin/time -v "${@:2}" 2>"$log"
  echo "$1: peak RSS $(awk -F': ' '/Maximum resident set size/ {printf "%.0f MB", $2 / 1024}' "$log")," \
    "$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log") wall"
  rm -f "$log"
}
peak "batch export with backdrop (3 photos, 12 MP)" "$BENCH_BUILD/bench/screens/batch/export_memory"
peak "editor session (2 photos, 12 MP, cut-out on, saved)" "$BENCH_BUILD/bench/screens/editor/editor_memory"
