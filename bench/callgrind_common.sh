# The counted run the bench/callgrind_*.sh gates share (sourced, not run).
#
# counted_run WORK FILTER [VAR=VALUE...]: runs $bench under callgrind with
# the benchmarks FILTER selects and bench/CallgrindCounter.h's output in WORK
# (the variables given are set for the program), the results as JSON in
# WORK/result.json; on a failed run prints the program's errors and ends the
# script with status 1.
counted_run() {
  local work=$1 filter=$2
  shift 2
  rm -f "$work"/cg.out*
  env DTM_CALLGRIND_OUT="$work/cg.out" "$@" \
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --dump-instr=no --dump-line=no \
    "$bench" --benchmark_filter="$filter" \
    --benchmark_format=json --benchmark_out="$work/result.json" >"$work/stdout" 2>"$work/stderr" || {
    cat "$work/stderr" >&2
    exit 1
  }
}

# figure WORK NAME: the first counter NAME of WORK/result.json (empty when none).
figure() { sed -n "s/.*\"$2\": *\([0-9.e+]*\).*/\1/p" "$1/result.json" | head -n 1; }
