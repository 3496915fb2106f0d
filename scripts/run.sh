#!/usr/bin/env bash
# Sets up the machine, builds the client and starts it with the given
# arguments: in the directory it was called from when that holds "init.lua",
# else in the sample work directory of this repository.
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "$0")/.."
repo=$PWD
bash scripts/setup.sh
QEN_BUILD_TARGETS=quennith bash scripts/build.sh
client="$repo/${QEN_BUILD_DIR:-build}/src/quennith"
work_dir=$caller_dir
if [ ! -f "$caller_dir/init.lua" ]; then
  work_dir="$repo/sample"
  echo "No init.lua in $caller_dir: starting the sample in $work_dir"
fi
cd "$work_dir"
exec "$client" "$@"
