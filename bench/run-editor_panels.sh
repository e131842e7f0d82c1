#!/usr/bin/env bash
# Photo editor panels: a text layer dragged beside the text-art panel, and the twelve backdrop
# thumbnails on a first and a later opening (time and paints);
# $BENCH_BUILD is the Release build folder.
set -euo pipefail
BENCH_BUILD=${BENCH_BUILD:-build-bench}
exec env QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/screens/editor/bench_editor_panels" \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
