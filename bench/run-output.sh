#!/usr/bin/env bash
# Output path benchmarks: crop, stamping and JPEG export of a 12 MP still, and all three in a row
# (target: at most 300 ms). Medians over repetitions.
set -euo pipefail
BENCH_BUILD=${BENCH_BUILD:-build-bench}
exec env QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/services/output/bench_output" \
  --benchmark_repetitions="${OUTPUT_REPETITIONS:-5}" --benchmark_report_aggregates_only=true \
  --benchmark_filter="${OUTPUT_FILTER:-.}" "$@"
