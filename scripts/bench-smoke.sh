#!/usr/bin/env bash
# Runs every benchmark program of the build folder once, each benchmark for a
# minimal time (those with a fixed iteration count run them): a program that
# crashes, aborts at exit or ends with another status fails the script. Only
# that is checked; the figures are not. QEN_BUILD_DIR names the build folder
# (build by default), QEN_BENCH_TARGETS some programs only. Each program's
# seconds are written to <build>/bench-smoke/bench.costs.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QEN_BUILD_DIR:-build}
names=()
if [ -n "${QEN_BENCH_TARGETS:-}" ]; then
  read -r -a names <<<"$QEN_BENCH_TARGETS"
else
  while IFS= read -r binary; do
    names+=("$(basename "$binary")")
  done < <(find "$build_dir/bench" -maxdepth 1 -type f -name 'bench_*' -perm -u+x | sort)
fi
# The longest start first, by the seconds in .ci/bench.costs (a program not
# listed counts as longest), so that few cores are not left waiting on one.
costs=.ci/bench.costs
if [ -f "$costs" ]; then
  mapfile -t names < <(for name in "${names[@]}"; do
    seconds=$(awk -v n="$name" '$1 == n { print $2 }' "$costs")
    echo "${seconds:-99999} $name"
  done | sort -k1,1nr -k2 | cut -d' ' -f2)
fi
if [ ${#names[@]} -eq 0 ]; then
  echo "No benchmark programs in $build_dir/bench: build with -DQEN_BUILD_BENCH=ON first." >&2
  exit 1
fi
logs="$build_dir/bench-smoke"
mkdir -p "$logs"
: >"$logs/bench.costs"
# Figures are not read, so the programs run side by side, QEN_JOBS at a time.
jobs=${QEN_JOBS:-$(nproc)}

run_one() {
  local name=$1 status=0 start=$SECONDS
  QEN_HEADLESS=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    "$build_dir/bench/$name" --benchmark_min_time=0.001 >"$logs/$name.log" 2>&1 || status=$?
  echo "--- $name: exit $status ($((SECONDS - start)) s)"
  echo "$name $((SECONDS - start))" >>"$logs/bench.costs"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$logs/$name.log"
  fi
  return "$status"
}

failed=()
pids=()
pid_names=()
wait_first() {
  wait "${pids[0]}" || failed+=("${pid_names[0]}")
  pids=("${pids[@]:1}")
  pid_names=("${pid_names[@]:1}")
}
for name in "${names[@]}"; do
  run_one "$name" &
  pids+=($!)
  pid_names+=("$name")
  [ ${#pids[@]} -lt "$jobs" ] || wait_first
done
while [ ${#pids[@]} -gt 0 ]; do
  wait_first
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Benchmark programs that did not run whole: ${failed[*]}" >&2
  exit 1
fi
