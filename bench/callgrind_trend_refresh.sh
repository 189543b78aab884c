#!/usr/bin/env bash
# Instructions per refresh of the trend screens, and of each screen's slowest
# refresh, counted by callgrind: the gate of a trend screen's refresh.
#
# bench_container's BM_TrendScreenHour opens a trend screen of the device's
# own DTM online (simulated transmitter at zero bus latency) and runs an hour
# of refreshes ("--wait 1000" steps). Under callgrind it zeroes callgrind's
# figures when a refresh starts, dumps them when it ends and reads the dump
# back: the instructions every thread of the process executed for that
# refresh (the page's read, the DTM's queue and worker, the frame's channel
# and the simulated transmitter's answer, the page applying it, the charts
# sampled and drawn). An instruction count does not depend on the load of the
# machine; the CPU time the program reports beside it does, and on a virtual
# machine a pause of the host is charged to it (without valgrind's headers at
# build time there is no count, and this script says so).
#
# Usage: bench/callgrind_trend_refresh.sh [path/to/bench_container [SCREEN...]]
#   (default build/release/bin/bench_container and the four screens the
#   benchmark runs: 9711 9727 710 318; valgrind is installed by scripts/setup).
#   Under callgrind an hour of refreshes takes some six minutes of real time
#   per screen (the screens may run as separate calls of this script side by
#   side). Prints each screen's figures and fails (status 1) when a screen's
#   mean or slowest refresh is above its goal. DTM_REFRESH_INSTRUCTIONS_GOAL
#   and DTM_SLOWEST_REFRESH_INSTRUCTIONS_GOAL set other goals (in millions,
#   for every screen), for a look at a change.
set -euo pipefail
. "$(dirname "$0")/callgrind_common.sh"

bench=${1:-build/release/bin/bench_container}
shift || true
screens=("$@")
[ ${#screens[@]} -gt 0 ] || screens=(9711 9727 710 318)
[ -x "$bench" ] || { echo "callgrind_trend_refresh: no $bench (build the bench_container target)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "callgrind_trend_refresh: valgrind is not installed (scripts/setup)" >&2; exit 1; }

# The goals, in millions of instructions: the mean refresh and the slowest
# refresh of each screen, a quarter above what a Release build of the
# measuring round counted (mean 2.88, 3.57, 5.88 and 1.75; slowest - each
# screen's first refresh - 34.9, 35.4, 38.5 and 34.2; two runs differ by
# about 1 %). bench_container reports the CPU time of a refresh (goal 10 ms)
# beside them.
declare -A mean_goal=([9711]=3.6 [9727]=4.5 [710]=7.4 [318]=2.2)
declare -A slowest_goal=([9711]=44 [9727]=45 [710]=48 [318]=43)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
for screen in "${screens[@]}"; do
  mean=${DTM_REFRESH_INSTRUCTIONS_GOAL:-${mean_goal[$screen]:-}}
  slowest=${DTM_SLOWEST_REFRESH_INSTRUCTIONS_GOAL:-${slowest_goal[$screen]:-}}
  [ -n "$mean" ] && [ -n "$slowest" ] || { echo "callgrind_trend_refresh: no goal for screen $screen" >&2; exit 1; }
  counted_run "$work" "BM_TrendScreenHour/$screen/"
  per_refresh=$(figure "$work" instructions_per_refresh)
  most=$(figure "$work" slowest_refresh_instructions)
  at=$(figure "$work" slowest_refresh_instructions_at)
  later=$(figure "$work" slowest_later_refresh_instructions)
  refreshes=$(figure "$work" refreshes)
  [ -n "$per_refresh" ] && [ -n "$most" ] || {
    echo "callgrind_trend_refresh: screen $screen: no instruction counts (built without valgrind's headers?)" >&2
    exit 1
  }
  awk -v screen="$screen" -v n="$refreshes" -v mean="$per_refresh" -v most="$most" -v at="$at" -v later="$later" \
    -v mean_goal="$mean" -v slowest_goal="$slowest" 'BEGIN {
    printf "screen %s: %d refreshes, instructions_per_refresh %.2fM (goal at most %gM), slowest_refresh_instructions %.2fM at refresh %d (goal at most %gM), slowest after the first %.2fM\n", screen, n, mean / 1e6, mean_goal, most / 1e6, at, slowest_goal, later / 1e6
    fflush()
    bad = 0
    if (n < 1) { printf "callgrind_trend_refresh: screen %s: no refresh\n", screen > "/dev/stderr"; bad = 1 }
    if (mean > mean_goal * 1e6) { printf "callgrind_trend_refresh: screen %s: %.2fM instructions per refresh, goal at most %gM\n", screen, mean / 1e6, mean_goal > "/dev/stderr"; bad = 1 }
    if (most > slowest_goal * 1e6) { printf "callgrind_trend_refresh: screen %s: slowest refresh %.2fM instructions, goal at most %gM\n", screen, most / 1e6, slowest_goal > "/dev/stderr"; bad = 1 }
    exit bad
  }' || failed=1
done
exit $failed
