#!/usr/bin/env bash
# Configures and builds into ${QEN_BUILD_DIR:-build}. Every option this build
# depends on is passed each time, so a folder configured earlier by another
# command or another checkout is brought back to it; extra CMake arguments
# in QEN_CMAKE_ARGS come last and win. QEN_BUILD_TARGETS limits what is
# built, QEN_JOBS the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QEN_BUILD_DIR:-build}
jobs=${QEN_JOBS:-$(nproc)}
# Paths relative to the checkout let ccache reuse objects across clones.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

# A folder made for another source tree or generator cannot be reconfigured.
cache="$build_dir/CMakeCache.txt"
case "$build_dir" in
  /*) build_path=$build_dir ;;
  *) build_path=$PWD/$build_dir ;;
esac
if [ -f "$cache" ]; then
  source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
  generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
  if [ "$source_dir" != "$PWD" ] || [ "$generator" != "Ninja" ]; then
    echo "The build folder '$build_path' was made for ${source_dir:-another checkout} with ${generator:-another generator};" \
      "remove it (rm -rf '$build_path') and run the command again." >&2
    exit 1
  fi
fi

# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G Ninja -DQEN_WERROR=ON \
  -DQEN_BUILD_TESTS=ON -DQEN_BUILD_BENCH=ON -DQEN_SANITIZE=OFF -DQEN_TSAN=OFF -DQEN_FUZZ=OFF -DQEN_TEST_SUITES= \
  ${QEN_CMAKE_ARGS:-}
# shellcheck disable=SC2086
cmake --build "$build_dir" -j"$jobs" ${QEN_BUILD_TARGETS:+--target $QEN_BUILD_TARGETS}
