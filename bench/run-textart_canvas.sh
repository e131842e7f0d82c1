#!/usr/bin/env bash
# Layer canvas: C++ time per gesture event and software-rendered frames; $BENCH_BUILD is the
# Release build folder.
set -euo pipefail
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  "$BENCH_BUILD/bench/screens/textart/bench_textart_canvas" --benchmark_min_time=0.2
