#!/usr/bin/env bash
# Cut-out speed (Google Benchmark) and quality on the rendered evaluation scenes;
# $BENCH_BUILD is the Release build folder. Masks and composites land in $BENCH_BUILD/cutout-eval.
set -euo pipefail
export QT_QPA_PLATFORM=offscreen
"$BENCH_BUILD/bench/cutout/bench_cutout" --benchmark_min_time=0.5
"$BENCH_BUILD/bench/cutout/cutout_eval" "$BENCH_BUILD/cutout-eval"
