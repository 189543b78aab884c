#!/usr/bin/env bash
# Instructions per FMS transaction of bench_fieldbus's upload mix, counted by
# callgrind, for machines whose CPU counters perf_event_open cannot reach
# (bench_fieldbus then leaves out its "instructions_per_txn" counter).
#
# Counts the instructions of the transaction worker's ServeRequest (the
# request taken from the queue to its results and completion: data source,
# command, request build, hand-over to the frame's thread, answer decode,
# cache) over the measured passes only: the benchmark zeroes callgrind's
# figures when its measurement starts and dumps them when it ends (callgrind's
# client requests; without valgrind's headers at build time there are no
# dumps and this script says so). Instruction counts do not depend on the load
# of the machine.
#
# Usage: bench/callgrind_upload_mix.sh [path/to/bench_fieldbus]
#   (default build/release/bin/bench_fieldbus; valgrind is installed by
#   scripts/setup). Prints instructions, transactions and their ratio, and
#   fails (status 1) when the ratio is above the goal: 10,000 instructions per
#   transaction (DTM_INSTRUCTIONS_GOAL sets another, for a look at a change).
set -euo pipefail

goal=${DTM_INSTRUCTIONS_GOAL:-10000}

bench=${1:-build/release/bin/bench_fieldbus}
[ -x "$bench" ] || { echo "callgrind_upload_mix: no $bench (build the bench_fieldbus target)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "callgrind_upload_mix: valgrind is not installed (scripts/setup)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
  --toggle-collect='*TransactionManager::ServeRequest*' \
  "$bench" --benchmark_filter='BM_UploadMix/one_cpu:1/' --benchmark_min_time=0.01 \
  --benchmark_format=json --benchmark_out="$work/result.json" >"$work/stdout" 2>"$work/stderr" || {
  cat "$work/stderr" >&2
  exit 1
}

# The dumps of the measurements, in order (cg.out.1, cg.out.2, ...); the last
# is that of the run the benchmark reports.
last=$(ls "$work"/cg.out.* 2>/dev/null | sort -t. -k3 -n | tail -n 1 || true)
[ -n "$last" ] || { echo "callgrind_upload_mix: no measurement dump (built without valgrind's headers?)" >&2; exit 1; }
# "totals": the sum of the costs the dump holds (those of ServeRequest).
instructions=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$last" | head -n 1)
transactions=$(sed -n 's/.*"transactions": *\([0-9.e+]*\).*/\1/p' "$work/result.json" | head -n 1)
[ -n "$instructions" ] && [ -n "$transactions" ] || { echo "callgrind_upload_mix: no figures" >&2; exit 1; }
awk -v i="$instructions" -v t="$transactions" -v goal="$goal" 'BEGIN {
  ratio = (t > 0 ? i / t : 0)
  printf "instructions %d\ntransactions %d\ninstructions_per_txn %.0f\n", i, t, ratio
  if (t <= 0) { print "callgrind_upload_mix: no transactions" > "/dev/stderr"; exit 1 }
  fflush()
  if (ratio > goal) {
    printf "callgrind_upload_mix: %.0f instructions per transaction, goal at most %d\n", ratio, goal > "/dev/stderr"
    exit 1
  }
}'
