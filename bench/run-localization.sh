#!/usr/bin/env bash
# Text lookups and formatting; $BENCH_BUILD is the Release build folder.
set -euo pipefail
"$BENCH_BUILD/bench/localization/bench_localization" --benchmark_min_time=0.2
