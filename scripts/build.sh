#!/usr/bin/env bash
# Configures and builds into ${QEN_BUILD_DIR:-build}; extra CMake arguments in QEN_CMAKE_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QEN_BUILD_DIR:-build}
# Paths relative to the checkout let ccache reuse objects across clones.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G Ninja -DQEN_WERROR=ON ${QEN_CMAKE_ARGS:-}
cmake --build "$build_dir" ${QEN_BUILD_TARGETS:+--target $QEN_BUILD_TARGETS}
