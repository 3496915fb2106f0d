#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time:
# QEN_FUZZ_SECONDS per target (30 by default, as CI runs them; longer when
# asked), QEN_FUZZ_PARALLEL targets at a time (2 by default), QEN_FUZZ_TARGETS
# to run only some (names without the "fuzz_" prefix); without QEN_FUZZ_SECONDS
# the game protocol's receive path, the widest target, runs 300 seconds and
# starts first. Each target starts from
# its seeds and regression cases in tests/data/fuzz/<name>/, with the
# dictionary fuzz/<name>.dict when there is one. An input that crashes, leaks,
# shows undefined behaviour, times out or runs out of memory is copied into tests/data/fuzz/<name>/ as a
# regression case (the normal test suite replays that folder) and the script
# fails. QEN_BUILD_DIR and QEN_CMAKE_ARGS (last, so they win) let it use a
# build made for more than the fuzzers, such as CI's sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${QEN_FUZZ_SECONDS:-30}
parallel=${QEN_FUZZ_PARALLEL:-2}
build_dir=${QEN_BUILD_DIR:-build-fuzz}
jobs=${QEN_JOBS:-$(nproc)}
CC=clang-16 CXX=clang++-16 cmake -S . -B "$build_dir" -G Ninja \
  -DQEN_FUZZ=ON -DQEN_BUILD_TESTS=OFF -DQEN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QEN_CMAKE_ARGS:-}
names=()
if [ -n "${QEN_FUZZ_TARGETS:-}" ]; then
  read -r -a names <<<"$QEN_FUZZ_TARGETS"
else
  names+=(protocol_game)
  for src in fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    [ "$name" = protocol_game ] || names+=("$name")
  done
fi
[ ${#names[@]} -gt 0 ] || exit 0
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
# Leak suppressions match function names: the runtime must find a symbolizer
# it can start, and clang 16's does not start the unversioned link to another
# version's.
source scripts/symbolizer.sh
# A runtime error of the undefined-behaviour checks fails the run, with a stack.
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cmake --build "$build_dir" -j"$jobs" --target "${names[@]/#/fuzz_}"
# QEN_FUZZ_BUILD_ONLY=1: the build alone, so that a caller can time the runs apart.
[ -z "${QEN_FUZZ_BUILD_ONLY:-}" ] || exit 0

# One target's run; its output goes to a log of its own, shown when it ends.
run_one() {
  local name=$1
  local fuzzer="$build_dir/fuzz/fuzz_$name"
  local corpus="$build_dir/corpus/fuzz_$name"
  local artifacts="$build_dir/artifacts/$name"
  local seeds="tests/data/fuzz/$name"
  local log="$build_dir/logs/$name.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  local rss=2048
  local time=$seconds
  local limits=()
  # The image decoders' caps keep any input far below this (a chunk once claimed 1.9 GB).
  [ "$name" = graphics_image ] && rss=1024
  if [ "$name" = protocol_game ]; then
    [ -n "${QEN_FUZZ_SECONDS:-}" ] || time=300
    # No server message needs a block this large: a reservation sized from
    # a count the message does not back fails the run.
    rss=1024
    limits=(-malloc_limit_mb=64)
  fi
  local args=(-max_total_time="$time" -timeout=10 -rss_limit_mb="$rss" "${limits[@]}" -print_final_stats=1
    -artifact_prefix="$artifacts/")
  [ -f "fuzz/$name.dict" ] && args+=(-dict="fuzz/$name.dict")
  local dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  local status=0
  "$fuzzer" "${args[@]}" "${dirs[@]}" >"$log" 2>&1 || status=$?
  echo "== fuzz_$name (${time}s): exit $status"
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)|cov: ' "$log" | tail -n 3 || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    mkdir -p "$seeds"
    local found
    for found in "$artifacts"/*; do
      [ -f "$found" ] || continue
      cp "$found" "$seeds/regression-$(basename "$found")"
      echo "kept $found as $seeds/regression-$(basename "$found")"
    done
  fi
  return "$status"
}

failed=0
pids=()
for name in "${names[@]}"; do
  run_one "$name" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
exit "$failed"
