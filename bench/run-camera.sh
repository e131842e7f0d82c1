#!/usr/bin/env bash
# Capture service frame path and level updates, then the live preview (frames for $LIVE_SECONDS
# per run, default 4) and still processing; $BENCH_BUILD is the Release build folder.
set -euo pipefail
BENCH_BUILD=${BENCH_BUILD:-build-bench}
env QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/screens/camera/bench_camera" \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 "$@"
env QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$BENCH_BUILD/bench/screens/camera/bench_live_stills" "$@"
exec env QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/screens/camera/bench_viewfinder" "$@"
