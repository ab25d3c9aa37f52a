#!/usr/bin/env bash
# The second CI build: clang with AddressSanitizer and UndefinedBehaviorSanitizer at -O1 into
# build-sanitize/, the whole test suite run under them, then the fuzz targets (scripts/fuzz.sh).
# Assumes scripts/setup.sh has run; PIAOANTONG_TEST_PG, when set, lets the server tests run here too.
# PIAOANTONG_JOBS limits the build's parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=(--parallel)
if [ -n "${PIAOANTONG_JOBS:-}" ]; then jobs+=("$PIAOANTONG_JOBS"); fi

CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_FLAGS="-O1 -g" -DCMAKE_CXX_FLAGS="-O1 -g" \
  -DPIAOANTONG_SANITIZE=ON -DPIAOANTONG_FUZZ=ON >/dev/null
cmake --build build-sanitize "${jobs[@]}"

# Leaks count as failures too; the suppressions name what system libraries keep for the process.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-sanitize && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600)
scripts/fuzz.sh build-sanitize/fuzz
