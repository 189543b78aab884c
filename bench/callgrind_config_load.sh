#!/usr/bin/env bash
# The configuration load over a bare parse of the same file, in instructions
# counted by callgrind: the gate of bench_config's load_over_parse (goal at
# most 1.2).
#
# bench_config's BM_LoadOverParse_Real parses data/DtmConfiguration.xml with
# libxml2 and loads it into the DTM's definition tree, alternately; under
# callgrind each of the two is counted on its own (callgrind's figures zeroed
# before it and dumped after it) and the figure is the median of the pairs'
# ratios. A ratio of CPU times moves with the load of the machine (the tree's
# building leans on the memory more than the parse does); a ratio of
# instructions does not.
#
# Usage: bench/callgrind_config_load.sh [path/to/bench_config]
#   (default build/release/bin/bench_config; valgrind is installed by
#   scripts/setup). Prints the ratio and fails (status 1) when it is above the
#   goal, or when nothing was counted (without valgrind's headers at build
#   time there is no count).
set -euo pipefail

bench=${1:-build/release/bin/bench_config}
[ -x "$bench" ] || { echo "callgrind_config_load: no $bench (build the bench_config target)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "callgrind_config_load: valgrind is not installed (scripts/setup)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
DTM_CALLGRIND_OUT="$work/cg.out" valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
  --dump-instr=no --dump-line=no \
  "$bench" --benchmark_filter='BM_LoadOverParse_Real' --benchmark_min_time=0.05 \
  --benchmark_format=json --benchmark_out="$work/result.json" >"$work/stdout" 2>"$work/stderr" || status=$?
ratio=$(sed -n 's/.*"load_over_parse_instructions": *\([0-9.e+-]*\).*/\1/p' "$work/result.json" 2>/dev/null | head -n 1)
[ -n "$ratio" ] || { cat "$work/stderr" >&2; echo "callgrind_config_load: no instruction count" >&2; exit 1; }
echo "load_over_parse_instructions $ratio (goal at most 1.2)"
[ "$status" -eq 0 ] || { grep "bench_config:" "$work/stderr" >&2 || cat "$work/stderr" >&2; exit 1; }
