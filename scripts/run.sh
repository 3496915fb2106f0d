#!/usr/bin/env bash
# Sets up the machine, builds, and starts the client with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
QEN_CMAKE_ARGS="${QEN_CMAKE_ARGS:-} -DQEN_BUILD_TESTS=OFF -DQEN_BUILD_BENCH=OFF" bash scripts/build.sh
exec "${QEN_BUILD_DIR:-build}/src/quennith" "$@"
