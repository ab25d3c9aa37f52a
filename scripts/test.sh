#!/usr/bin/env bash
# Sets everything up, checks that the tree keeps its format, builds, and runs every test without a display,
# the server suite against a throwaway PostgreSQL cluster started for the run, the print queue tests on a CUPS
# queue that writes PDF files (scripts/cups-test-queue.sh); then the same suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the fuzz targets for a fixed time each (scripts/sanitize.sh). In between,
# the Debian package is built, installed, started as an ordinary user, checked and removed (scripts/package.sh,
# scripts/check-package.sh; this needs root or sudo, as CI has).
# PIAOANTONG_SKIP_SANITIZE=1 leaves out the sanitizer part, PIAOANTONG_SKIP_PACKAGE=1 the package (quicker local
# runs, or a machine where installing a package is not wanted; CI sets neither).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The tree keeps the project's format: a file that drifts is named here and stops the run (clang-format -i
# mends it).
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
scripts/build.sh
# The test server answers in Chinese, as an office's server may: no error may be recognised by its wording.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
export PIAOANTONG_PG_LC_MESSAGES=zh_CN.UTF-8
server=$(scripts/pg-test-server.sh start)
export PIAOANTONG_TEST_PG="$server"
PIAOANTONG_TEST_CUPS_QUEUE=$(scripts/cups-test-queue.sh start)
export PIAOANTONG_TEST_CUPS_QUEUE
status=0
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300) || status=$?
if [ "${PIAOANTONG_SKIP_PACKAGE:-0}" != 1 ]; then
  { scripts/package.sh && scripts/check-package.sh; } || status=$?
fi
if [ "${PIAOANTONG_SKIP_SANITIZE:-0}" != 1 ]; then
  scripts/sanitize.sh || status=$?
fi
scripts/pg-test-server.sh stop
scripts/cups-test-queue.sh stop
exit "$status"
