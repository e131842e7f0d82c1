#!/usr/bin/env bash
# Cut-out speed (Google Benchmark), quality on the evaluation scenes finder by finder, the
# real-photo contact sheet, and the peak memory of one 12 MP session per finder;
# $BENCH_BUILD is the Release build folder. Masks and the contact sheet land in
# $BENCH_BUILD/cutout-eval.
set -euo pipefail
export QT_QPA_PLATFORM=offscreen
"$BENCH_BUILD/bench/services/cutout/bench_cutout" --benchmark_min_time=0.5
"$BENCH_BUILD/bench/services/cutout/cutout_eval" "$BENCH_BUILD/cutout-eval"
for finder in opencv combined; do
  for mode in preview export; do
    "$BENCH_BUILD/bench/services/cutout/cutout_eval" --memory "$finder" "$mode"
  done
done
