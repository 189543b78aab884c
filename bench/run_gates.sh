#!/usr/bin/env bash
# Every benchmark gate, one after the other, against a tree that is built
# already (this script builds nothing): each bench program that has goals
# (bench/Goals.h: the program ends with status 1 when a figure misses its goal
# or a benchmark measured nothing), run with the benchmarks its goals apply
# to, and every bench/callgrind_*.sh gate. Prints each gate's outcome as it
# ends and a summary, and ends with status 1 when a gate fell short (or could
# not run: a program or valgrind missing).
#
# Usage: bench/run_gates.sh [BUILD_DIR [GATE...]]
#   BUILD_DIR defaults to build/release (a Release build without sanitizers,
#   every bench_* target built: cmake --build BUILD_DIR --target bench_upload
#   bench_memory ... or the whole tree). GATE names run only those gates (the
#   names the summary prints). Every gate's own output goes to
#   $DTM_GATES_LOG (default: a folder made for the run, named at the end); a
#   gate that falls short has its output's last lines printed.
#   The callgrind gates take most of the time (the trend refresh some six
#   minutes per screen; DTM_GATE_JOBS, default 1, runs that many of its
#   screens side by side). Some 30 minutes in all with one job.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/release}
shift || true
only=("$@")
bin=$build/bin
jobs=${DTM_GATE_JOBS:-1}
log=${DTM_GATES_LOG:-$(mktemp -d /tmp/dtm-gates.XXXXXX)}
mkdir -p "$log"

# The bench programs with goals and the benchmarks the goals apply to (the
# patterns of their bench_goals::Main calls). bench_config's goal is an
# instruction ratio, counted only under callgrind: its gate is
# callgrind_config_load.sh. bench_upload's hand-overs are counted with every
# thread on one CPU (one_cpu:1, the program places them) and spread
# (one_cpu:0), as its goal applies to both. bench_typing types its three
# lengths, each against the shortest one's time per character.
declare -A program_filter=(
  [bench_upload]='^BM_Upload(Cold|Warm)/latency:20/'
  [bench_active_alerts]='^BM_ScreenSteadyResponse/'
  [bench_memory]='^BM_HeapOver(Uploads|Cycles)/'
  [bench_trend_wait]='^BM_DayWithTheInstalledLog/'
  [bench_typing]='^BM_TypeLongText/'
)
callgrind_only=(bench_config)
# The figures their goals are set on.
declare -A program_figures=(
  [bench_upload]='handovers_per_item'
  [bench_active_alerts]='window_changes'
  [bench_memory]='heap_slope_kb_per_upload heap_step_kb_per_upload heap_slope_kb_per_cycle heap_step_kb_per_cycle heap_growth_kb'
  [bench_trend_wait]='log_mb error_lines'
  [bench_typing]='per_char_over_20k'
)

results=()
failed=0

selected() {
  [ ${#only[@]} -eq 0 ] && return 0
  local name
  for name in "${only[@]}"; do [ "$name" = "$1" ] && return 0; done
  return 1
}

# gate_outcome NAME STATUS SECONDS: notes and prints how a gate ended.
gate_outcome() {
  if [ "$2" -eq 0 ]; then
    results+=("passed  $1 ($3 s)")
    echo "-- $1: passed ($3 s)"
  else
    results+=("FAILED  $1 ($3 s, status $2)")
    failed=1
    echo "-- $1: FAILED (status $2, $3 s)"
  fi
}

# run_gate NAME COMMAND...: runs one gate, its output in $log/NAME.log.
run_gate() {
  local name=$1
  shift
  selected "$name" || return 0
  local out=$log/$name.log start status
  start=$(date +%s)
  echo "== $name: $*"
  "$@" >"$out" 2>&1
  status=$?
  local took=$(($(date +%s) - start))
  gate_outcome "$name" "$status" "$took"
  if [ "$status" -ne 0 ]; then
    echo "   the last lines of $out:"
    tail -n 15 "$out" | sed 's/^/   | /'
  fi
  # What the gate measured: a program's gated figures of each run, a
  # script's own lines.
  if [ -n "${program_figures[$name]:-}" ]; then
    local figure line shown
    while read -r line; do
      shown=${line%% *}
      for figure in ${program_figures[$name]}; do
        [[ " $line " =~ [[:space:]]($figure=[^[:space:]]+) ]] && shown+=" ${BASH_REMATCH[1]}"
      done
      echo "   $shown"
    done < <(grep -E '^BM_' "$out" | grep -v '^BM_[^ ]* *ERROR')
    grep -E "^$name: " "$out" | sed 's/^/   /'
  else
    head -n 20 "$out" | sed 's/^/   /'
  fi
}

# A program with goals that this script does not run is a gate nobody runs.
for source in "$here"/bench_*.cpp; do
  grep -q 'bench_goals::Main(argc, argv,' "$source" || continue
  program=$(basename "$source" .cpp)
  if [ -z "${program_filter[$program]:-}" ] && [[ ! " ${callgrind_only[*]} " == *" $program "* ]]; then
    results+=("FAILED  $program (has goals, and no gate here runs them)")
    failed=1
  fi
done

for program in bench_upload bench_active_alerts bench_memory bench_trend_wait bench_typing; do
  if [ ! -x "$bin/$program" ]; then
    selected "$program" && { results+=("FAILED  $program (no $bin/$program: build it)"); failed=1; }
    continue
  fi
  run_gate "$program" "$bin/$program" --benchmark_filter="${program_filter[$program]}"
done

declare -A script_bench=(
  [callgrind_config_load]=bench_config
  [callgrind_screen_open]=bench_container
  [callgrind_trend_refresh]=bench_container
  [callgrind_upload_mix]=bench_fieldbus
)
for script in "$here"/callgrind_*.sh; do
  name=$(basename "$script" .sh)
  [ "$name" = callgrind_common ] && continue  # sourced by the others
  bench=${script_bench[$name]:-}
  if [ -z "$bench" ]; then
    results+=("FAILED  $name (no bench program known for it here)")
    failed=1
    continue
  fi
  if [ "$name" = callgrind_trend_refresh ] && [ "$jobs" -gt 1 ]; then
    selected "$name" || continue
    # The screens side by side, each a call of the script of its own.
    start=$(date +%s)
    echo "== $name: $jobs screens at a time"
    pids=()
    screens=(9711 9727 710 318)
    status=0
    for screen in "${screens[@]}"; do
      bash "$script" "$bin/$bench" "$screen" >"$log/$name.$screen.log" 2>&1 &
      pids+=($!)
      if [ ${#pids[@]} -ge "$jobs" ]; then
        wait "${pids[0]}" || status=1
        pids=("${pids[@]:1}")
      fi
    done
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    cat "$log/$name".*.log >"$log/$name.log"
    took=$(($(date +%s) - start))
    gate_outcome "$name" "$status" "$took"
    sed 's/^/   /' "$log/$name.log"
    continue
  fi
  run_gate "$name" bash "$script" "$bin/$bench"
done

echo
echo "benchmark gates (outputs in $log):"
printf '  %s\n' "${results[@]}"
if [ "$failed" -ne 0 ]; then
  echo "a gate fell short"
  exit 1
fi
echo "every gate passed"
