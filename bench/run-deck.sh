#!/usr/bin/env bash
# Filter deck thumbnails, the recipe card and live QR scanning; $BENCH_BUILD is the Release build folder.
set -euo pipefail
QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/screens/deck/bench_deck" --benchmark_min_time=0.2
