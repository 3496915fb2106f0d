#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and gives each a short bounded run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${QEN_FUZZ_SECONDS:-30}
build_dir=${QEN_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja \
  -DQEN_FUZZ=ON -DQEN_BUILD_TESTS=OFF -DQEN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
targets=()
for src in fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  targets+=("fuzz_$name")
done
[ ${#targets[@]} -gt 0 ] || exit 0
cmake --build "$build_dir" --target "${targets[@]}"
shopt -s nullglob
for fuzzer in "$build_dir"/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="$build_dir/corpus/$name"
  mkdir -p "$corpus"
  seeds="tests/data/fuzz/${name#fuzz_}"
  echo "== $name (${seconds}s)"
  rss=2048
  # The image decoders' caps keep any input far below this (a chunk once claimed 1.9 GB).
  [ "$name" = fuzz_graphics_image ] && rss=1024
  if [ -d "$seeds" ]; then
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss" "$corpus" "$seeds"
  else
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb="$rss" "$corpus"
  fi
done
