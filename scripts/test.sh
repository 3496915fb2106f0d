#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (display tests under Xvfb).
# QEN_JOBS limits the parallel build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build_dir=${QEN_BUILD_DIR:-build}
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp"
export QEN_HEADLESS=1
# -noreset: the server must not reset whenever the last test client disconnects,
# or a test connecting at that moment is refused.
# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j"${QEN_JOBS:-$(nproc)}" ${QEN_CTEST_ARGS:-}
