#!/usr/bin/env bash
# Sourced by the fuzz runs: points the sanitizers' runtime at an
# llvm-symbolizer by its full path, the clang 16 one first (the runtime
# refuses the unversioned link when it leads to another version), unless
# ASAN_SYMBOLIZER_PATH is already set. The test suite goes without: the leak
# check's stop-the-world thread crashed in a display test with clang 14's
# symbolizer named, and the tests' suppressions need no function names.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
  for candidate in llvm-symbolizer-16 llvm-symbolizer-15 llvm-symbolizer-14 llvm-symbolizer; do
    if command -v "$candidate" >/dev/null 2>&1; then
      export ASAN_SYMBOLIZER_PATH
      ASAN_SYMBOLIZER_PATH=$(command -v "$candidate")
      break
    fi
  done
fi
