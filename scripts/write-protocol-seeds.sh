#!/usr/bin/env bash
# Writes every fixture of the game protocol's tests, behind its selector
# bytes, as a seed of the receive fuzzer into tests/data/fuzz/protocol_game/
# (replacing the earlier fixture seeds; the other seeds and the regression
# inputs stay). Builds test_game_protocol first.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QEN_BUILD_DIR:-build}
QEN_BUILD_TARGETS=test_game_protocol bash scripts/build.sh
seeds=tests/data/fuzz/protocol_game
mkdir -p "$seeds"
rm -f "$seeds"/fixture-*
QEN_HEADLESS=1 QEN_FUZZ_SEED_DIR="$PWD/$seeds" "$build_dir/tests/test_game_protocol" \
  --gtest_filter='ProtocolRobustness.FixturesAsFuzzSeeds' --gtest_brief=1
echo "$(ls "$seeds"/fixture-* | wc -l) fixture seeds in $seeds"
