#!/usr/bin/env bash
# Photo index: search over 10,000 records and the SQL part of a save.
set -euo pipefail
"$BENCH_BUILD/bench/services/index/bench_index" --benchmark_counters_tabular=true "$@"
