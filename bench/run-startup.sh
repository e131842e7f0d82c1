#!/usr/bin/env bash
# Start-up: the time from launch to the first frame the window renders, the libraries loaded by
# then and the resident memory 5 s after launch, for the application (on an empty data folder)
# and for an empty Qt Quick window, in turns; then the ratios of the medians.
set -euo pipefail
BENCH_BUILD=${BENCH_BUILD:-build-bench}
rounds=${STARTUP_ROUNDS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A runtime folder of our own: another Rudiru running on the machine would otherwise take the launch.
mkdir -m 700 "$work/runtime"

# measure <name> <command...>: appends "<first frame ms> <libraries> <rss MB>" to $work/<name>
measure() {
  local name=$1; shift
  local log="$work/$name.log" data="$work/$name.data"
  rm -rf "$data"; mkdir -p "$data/config" "$data/library" "$data/app"
  local start pid line shown libraries rss
  start=$(date +%s%3N)
  env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true" \
    QT_MESSAGE_PATTERN="%{time yyyy-MM-dd HH:mm:ss.zzz}|%{category}|%{message}" \
    XDG_RUNTIME_DIR="$work/runtime" RUDIRU_DATA_DIR="$data/app" RUDIRU_CONFIG_DIR="$data/config" RUDIRU_PHOTO_LIBRARY_DIR="$data/library" \
    "$@" > "$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 1000); do
    grep -q '|qt.scenegraph.time.renderloop|Frame rendered' "$log" && break
    sleep 0.01
  done
  libraries=$(grep -o '/[^ ]*\.so[^ ]*' "/proc/$pid/maps" | sort -u | wc -l)
  line=$(grep -m1 '|qt.scenegraph.time.renderloop|Frame rendered' "$log" | cut -d'|' -f1)
  shown=$(date -d "$line" +%s%3N)
  sleep "$(echo "$start" | awk '{t = ($1 + 5000 - '"$(date +%s%3N)"') / 1000; print t > 0 ? t : 0}')"
  rss=$(awk '/^VmRSS/ {printf "%.0f", $2 / 1024}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "$((shown - start)) $libraries $rss" >> "$work/$name"
}

for _ in $(seq 1 "$rounds"); do
  measure app "$BENCH_BUILD/src/rudiru"
  measure empty "$BENCH_BUILD/bench/app/startup_empty_window"
done
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
for name in app empty; do
  for col in 1 2 3; do
    eval "${name}_$col=$(cut -d' ' -f$col "$work/$name" | median)"
  done
done
echo "start-up to first frame (median of $rounds, in turns): Rudiru ${app_1} ms, ${app_2} libraries, ${app_3} MB at 5 s;" \
  "empty Qt Quick window ${empty_1} ms, ${empty_2} libraries, ${empty_3} MB;" \
  "ratio $(echo "$app_1 $empty_1" | awk '{printf "%.1f", $1 / $2}')x time, $(echo "$app_3 $empty_3" | awk '{printf "%.1f", $1 / $2}')x memory;" \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
