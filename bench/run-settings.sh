#!/usr/bin/env bash
# The settings sheet's watermark preview (budget 100 ms) and the logo pick; $BENCH_BUILD is the
# Release build folder.
set -euo pipefail
QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/screens/settings/bench_settings" --benchmark_min_time=0.3
