#!/usr/bin/env bash
# Photo editor with the real engine on a 12 MP photo: preview hand-back, cached cut-out move and
# tab switch, cut-out re-extract, first mask session, pre-render (cut-out off and on) and save,
# each with p50/p95 and the longest UI-thread gap.
set -euo pipefail
BENCH_BUILD=${BENCH_BUILD:-build-bench}
exec env QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/screens/editor/bench_editor" "$@"
