#!/usr/bin/env bash
# Instructions of a screen's opening, counted by callgrind: the gate of the
# slowest screen opens.
#
# bench_container's BM_OpenEveryScreen opens screens of the screen section,
# each alone, on the device's own DTM online (simulated transmitter at zero
# bus latency) until the frame has settled on its first refresh. Under
# callgrind it opens each screen once, zeroes callgrind's figures when an open
# starts, dumps them when the frame has settled and reads the dump back: the
# instructions every thread of the process executed for that open (the
# container's start, the page and its controls made and drawn, the first read
# through the DTM's queue and worker, the frame's channel and the simulated
# transmitter's answer, the page applying it). The count does not measure a
# pause of the host, as the open's time does (bench_container reports it beside
# them, goal 100 ms for the slowest), but it does move with how the threads
# happen to take turns, and so with what else runs on the machine: the frame's
# thread looks at its queue each time a worker hands it something or goes to
# rest, each look scans the window table for a window to paint (some 14,000
# instructions a look with the dearest screens open), and what it finds marked
# while the first refresh is under way it paints then and again once the values
# have come. Two runs side by side differ in these functions alone
# (PaintCandidate, std::_Rb_tree_increment, WindowOf, CDC::Record), and a run
# beside a heavy load may count RBStandard a tenth or more above a quiet one:
# the goals leave a quarter for that and for builds.
#
# Usage: bench/callgrind_screen_open.sh [path/to/bench_container [all]]
#   (default build/release/bin/bench_container; valgrind is installed by
#   scripts/setup). Without "all" it opens the dearest screens, each against
#   a goal of its own (half a minute of real time); with "all" every screen
#   of the section, the dearest against the slowest goal and the mean against
#   the mean goal (some 80 seconds). Prints the
#   dearest opens and fails (status 1) when an open is above its goal.
#   DTM_SLOWEST_OPEN_INSTRUCTIONS_GOAL (every screen's goal, or the slowest
#   with "all") and DTM_OPEN_INSTRUCTIONS_GOAL (the mean, with "all") set
#   other goals (in millions), for a look at a change;
#   DTM_OPEN_INSTRUCTIONS_TABLE names a file to keep every opened screen's
#   count in (a name and a count a line), to compare two builds screen by
#   screen.
set -euo pipefail
. "$(dirname "$0")/callgrind_common.sh"

bench=${1:-build/release/bin/bench_container}
scope=${2:-dearest}
[ -x "$bench" ] || { echo "callgrind_screen_open: no $bench (build the bench_container target)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "callgrind_screen_open: valgrind is not installed (scripts/setup)" >&2; exit 1; }
case "$scope" in dearest | all) ;; *) echo "callgrind_screen_open: unknown scope $scope (all, or nothing)" >&2; exit 1 ;; esac

# The goals, in millions of instructions, a quarter above what Release
# builds counted (as the trend refresh's goals: two runs of one build differ by
# up to 2 %, but builds of the same sources counted the dearer screens up to
# 12 % apart; a container that builds a tree of its own again, for instance,
# adds 40 to 75 % to each of these opens); where two machines counted, the higher.
# The six dearest screens opened on their own, in section order, after a
# warm-up open of the first (bench_container): the process's first-open costs
# (the font configuration, whose cost grows with the fonts the machine has,
# and the configuration's first parse) are counted apart, in the warm-up,
# which is reported and not gated; each screen but the first carries some
# costs an earlier screen pays when every screen opens. Active 53.9,
# Calibrate 79.3, RBStandard 198.5, RBStandardOne 83.9, TBStandard 106.5,
# TBCustom 118.3.
declare -A screen_goal=([Active]=68 [Calibrate]=99 [RBStandard]=248 [RBStandardOne]=105 [TBStandard]=133
  [TBCustom]=148)
# Every screen opened: the slowest (RBStandard, 198.5) and the mean (12.2).
slowest_goal=${DTM_SLOWEST_OPEN_INSTRUCTIONS_GOAL:-248}
mean_goal=${DTM_OPEN_INSTRUCTIONS_GOAL:-15.3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
table=${DTM_OPEN_INSTRUCTIONS_TABLE:-$work/table.txt}

screens=
if [ "$scope" = dearest ]; then
  screens=$(printf '%s\n' "${!screen_goal[@]}" | sort | paste -sd, -)
fi

counted_run "$work" '^BM_OpenEveryScreen' DTM_OPEN_INSTRUCTIONS_TABLE="$table" DTM_OPEN_SCREENS="$screens"
slowest=$(figure "$work" slowest_open_instructions)
mean=$(figure "$work" mean_open_instructions)
count=$(figure "$work" screens)
first=$(figure "$work" first_open_instructions)
[ -n "$slowest" ] && [ -n "$mean" ] && [ -s "$table" ] || {
  echo "callgrind_screen_open: no instruction counts (built without valgrind's headers?)" >&2
  exit 1
}
tab=$(printf '\t')
[ -n "$first" ] && awk -v first="$first" 'BEGIN { printf "the warm-up open (the process'"'"'s first-open costs, not gated): %.2fM instructions\n", first / 1e6 }'
echo "the dearest opens (millions of instructions):"
sort -t "$tab" -k2,2nr "$table" | head -n 6 | awk -F '\t' '{ printf "  %-40s %8.2f\n", $1, $2 / 1e6 }'

if [ "$scope" = dearest ]; then
  failed=0
  opened=0
  while IFS="$tab" read -r screen executed; do
    opened=$((opened + 1))
    goal=${DTM_SLOWEST_OPEN_INSTRUCTIONS_GOAL:-${screen_goal[$screen]:-}}
    [ -n "$goal" ] || { echo "callgrind_screen_open: no goal for screen $screen" >&2; failed=1; continue; }
    awk -v screen="$screen" -v executed="$executed" -v goal="$goal" 'BEGIN {
      if (executed > goal * 1e6) {
        printf "callgrind_screen_open: the open of %s took %.2fM instructions, goal at most %gM\n", screen, executed / 1e6, goal > "/dev/stderr"
        exit 1
      }
    }' || failed=1
  done <"$table"
  if [ "$opened" -ne "${#screen_goal[@]}" ]; then
    echo "callgrind_screen_open: $opened screens counted, ${#screen_goal[@]} named" >&2
    failed=1
  fi
  [ "$failed" -eq 0 ] && echo "$opened screens, each within its goal"
  exit $failed
fi

awk -v n="$count" -v slowest="$slowest" -v mean="$mean" -v slowest_goal="$slowest_goal" -v mean_goal="$mean_goal" \
  -v screen="$(sort -t "$tab" -k2,2nr "$table" | head -n 1 | cut -f 1)" 'BEGIN {
  printf "%d screens: slowest_open_instructions %.2fM (%s; goal at most %gM), mean_open_instructions %.2fM (goal at most %gM)\n", n, slowest / 1e6, screen, slowest_goal, mean / 1e6, mean_goal
  fflush()
  bad = 0
  if (n < 1) { print "callgrind_screen_open: no screen opened" > "/dev/stderr"; bad = 1 }
  if (slowest > slowest_goal * 1e6) { printf "callgrind_screen_open: the slowest open (%s) took %.2fM instructions, goal at most %gM\n", screen, slowest / 1e6, slowest_goal > "/dev/stderr"; bad = 1 }
  if (mean > mean_goal * 1e6) { printf "callgrind_screen_open: %.2fM instructions per open, goal at most %gM\n", mean / 1e6, mean_goal > "/dev/stderr"; bad = 1 }
  exit bad
}'
