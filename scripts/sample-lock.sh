#!/usr/bin/env bash
# Rewrites sample/modules.lock: the SHA-256 of every file of the sample, as
# the module manager checks them. Run it after changing a file of sample/.
set -euo pipefail
cd "$(dirname "$0")/../sample"
find . -type f ! -path ./modules.lock | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum > modules.lock
