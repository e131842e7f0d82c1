#!/usr/bin/env bash
# Grading benchmarks: medians over repetitions for 1, 4 and 8 threads at
# preview 720p, video 1080p and full 3/12/48 MP, with the 48 MP peak extra memory.
set -euo pipefail
BENCH_BUILD=${BENCH_BUILD:-build-bench}
exec env QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/services/grading/bench_grading" \
  --benchmark_repetitions="${GRADING_REPETITIONS:-5}" --benchmark_report_aggregates_only=true \
  --benchmark_filter="${GRADING_FILTER:-.}" "$@"
