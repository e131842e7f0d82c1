#!/usr/bin/env bash
# Recipe links, their QR images and the recipe card; $BENCH_BUILD is the Release build folder.
set -euo pipefail
QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/services/recipe/bench_recipe" --benchmark_min_time=0.2
