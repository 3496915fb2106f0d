#!/usr/bin/env bash
# CI's time budget. Sourced by .ci/run, it gives each step its share of the
# budget and records the step's wall and CPU time (user+sys of its whole
# process tree); run on its own, it runs .ci/run and prints that table, so
# each step's cost is known and a regression shows:
#
#   bash scripts/ci-budget.sh [--cold] [--cores N] [STEP...]
#
#   --cold      an empty compiler cache of its own (removed afterwards)
#   --cores N   the run pinned to the first N cores (taskset)
#   STEP...     only these steps of .ci/run (names as it prints them)
#
# QEN_CI_BUDGET is the budget in seconds (default 5100: CI stops a run at
# 5400, and a step that cannot fit must fail with a message before that).

ci_budget_init() {
  ci_budget=${QEN_CI_BUDGET:-5100}
  ci_deadline=$(($(date +%s) + ci_budget))
  ci_times=${QEN_CI_TIMES:-$(mktemp)}
  ci_only=${QEN_CI_STEPS:-}
  ci_cores=$(nproc)
  printf '%-22s %8s %8s %8s\n' step wall cpu cpu/wall >"$ci_times"
  echo "CI on $ci_cores cores, budget ${ci_budget}s"
}

ci_remaining() {
  echo $((ci_deadline - $(date +%s)))
}

# ci_step <name> <seconds later steps keep> <function> [args...]
# Runs the function (exported with export -f) with a time limit of what is
# left of the budget less what the later steps keep; a step past its limit
# is stopped and fails the run.
ci_step() {
  local name=$1 keep=$2
  shift 2
  if [ -n "$ci_only" ] && ! [[ " $ci_only " == *" $name "* ]]; then
    echo "=== $name: left out (QEN_CI_STEPS=\"$ci_only\")"
    return 0
  fi
  local remaining limit
  remaining=$(ci_remaining)
  limit=$((remaining - keep))
  echo "=== $name: ${remaining}s of the budget left, this step may take ${limit}s (later steps keep ${keep}s)"
  if [ "$limit" -le 0 ]; then
    echo "CI: no time left for step '$name' within the ${ci_budget}s budget" >&2
    return 1
  fi
  local usage status=0
  usage=$(mktemp)
  # What the step may use, for steps that fit their work to it.
  export ci_step_deadline=$(($(date +%s) + limit))
  /usr/bin/time -f '%e %U %S' -o "$usage" timeout --kill-after=30 "$limit" bash -euo pipefail -c '"$@"' ci-step "$@" || status=$?
  local wall user sys
  # A failed command's line comes first ("Command exited with ...").
  read -r wall user sys < <(tail -n 1 "$usage") || true
  rm -f "$usage"
  local cpu
  cpu=$(awk -v u="${user:-0}" -v s="${sys:-0}" 'BEGIN { printf "%.0f", u + s }')
  printf '%-22s %7.0fs %7ss %8s\n' "$name" "${wall:-0}" "$cpu" \
    "$(awk -v c="$cpu" -v w="${wall:-0}" 'BEGIN { if (w > 0) printf "%.1f", c / w; else print "-" }')" >>"$ci_times"
  echo "--- $name: wall ${wall:-?}s, cpu ${cpu}s, exit $status"
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "CI: step '$name' did not fit its ${limit}s of the budget and was stopped" >&2
  fi
  return "$status"
}

ci_summary() {
  echo "=== CI times on $ci_cores cores (budget ${ci_budget}s, $(ci_remaining)s left)"
  cat "$ci_times"
}

# Run on its own: .ci/run under the asked conditions; its table ends the run.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  cd "$(dirname "$0")/.."
  cores=""
  cold=""
  steps=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --cold) cold=1 ;;
      --cores) cores=$2; shift ;;
      -h | --help) sed -n '2,15p' "$0"; exit 0 ;;
      *) steps+=("$1") ;;
    esac
    shift
  done
  times=$(mktemp)
  cache=""
  if [ -n "$cold" ]; then
    cache=$(mktemp -d)
    export CCACHE_DIR=$cache
  fi
  trap 'rm -f "$times"; [ -z "$cache" ] || rm -rf "$cache"' EXIT
  pin=()
  [ -z "$cores" ] || pin=(taskset -c "0-$((cores - 1))")
  echo "CI run${cold:+ with an empty compiler cache}${cores:+ on $cores cores}"
  QEN_CI_TIMES=$times QEN_CI_STEPS="${steps[*]:-}" CI=true /usr/bin/time -f 'total: wall %es, cpu %Us user + %Ss sys' \
    "${pin[@]}" bash .ci/run
fi
