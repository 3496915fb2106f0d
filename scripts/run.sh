#!/usr/bin/env bash
# Sets up the machine, builds, and starts the client with the given arguments
# in the directory it was called from (the work directory holds "init.lua").
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "$0")/.."
bash scripts/setup.sh
QEN_CMAKE_ARGS="${QEN_CMAKE_ARGS:-} -DQEN_BUILD_TESTS=OFF -DQEN_BUILD_BENCH=OFF" bash scripts/build.sh
client="$PWD/${QEN_BUILD_DIR:-build}/src/quennith"
cd "$caller_dir"
exec "$client" "$@"
