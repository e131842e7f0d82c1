#!/usr/bin/env bash
# Kills savers mid-write and saves onto full and read-only disks; $BENCH_BUILD is the Release build
# folder. KILLS and FAULT_SAVES change the counts (default 200 and 100 per store). The disk faults
# need root (a small tmpfs is mounted) and are skipped otherwise.
set -euo pipefail
QT_QPA_PLATFORM=offscreen "$BENCH_BUILD/bench/state/saves/save_fault_harness" "${KILLS:-200}" "${FAULT_SAVES:-100}"
