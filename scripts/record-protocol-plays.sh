#!/usr/bin/env bash
# Records the client's 772 plays against the loopback server (login, the
# first map, walks in eight directions, turns, talk and pings) into
# tests/data/protocol/, where the protocol's robustness tests replay them.
# Builds the end-to-end test binary first.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QEN_BUILD_DIR:-build}
QEN_BUILD_TARGETS=protocol_login_e2e bash scripts/build.sh
plays=tests/data/protocol
mkdir -p "$plays"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The recorder writes below the current folder.
(cd "$work" && QEN_HEADLESS=1 QEN_RECORD_PLAYS_DIR="$OLDPWD/$plays" "$OLDPWD/$build_dir/tests/protocol_login_e2e" \
  --gtest_filter='RecordPlays.*' --gtest_brief=1)
ls -l "$plays"/*.record
