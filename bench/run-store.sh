#!/usr/bin/env bash
# State store saves and restores; $BENCH_BUILD is the Release build folder.
set -euo pipefail
QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/state/bench_store" --benchmark_min_time=0.2
