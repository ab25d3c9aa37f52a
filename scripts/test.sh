#!/usr/bin/env bash
# Sets everything up, builds, and runs every test without a display, the server suite against a throwaway
# PostgreSQL cluster started for the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
server=$(scripts/pg-test-server.sh start)
export PIAOANTONG_TEST_PG="$server"
status=0
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300) || status=$?
scripts/pg-test-server.sh stop
exit "$status"
