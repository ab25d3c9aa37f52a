#!/usr/bin/env bash
# Sets everything up, builds, and starts 票安通 on the embedded database (build/Data/Data.db).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/piaoantong
