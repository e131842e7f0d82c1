#!/usr/bin/env bash
# Text-art stamping, badge rasters and measuring; $BENCH_BUILD is the Release build folder.
set -euo pipefail
QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/services/textart_render/bench_textart_render" --benchmark_min_time=0.2
