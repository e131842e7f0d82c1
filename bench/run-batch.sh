#!/usr/bin/env bash
# The batch studio's import, tile decode, focused preview and QR code, and the archive search to the grid;
# $BENCH_BUILD is the Release build folder.
set -euo pipefail
QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/screens/batch/bench_batch" --benchmark_min_time=0.2
QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/screens/batch/bench_archive" --benchmark_min_time=0.5 --benchmark_counters_tabular=true
