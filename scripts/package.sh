#!/usr/bin/env bash
# Builds 票安通 and its Debian package: build/piaoantong_<version>_<architecture>.deb (CPack, with the
# dependencies found by dpkg-shlibdeps). Install it with: sudo apt-get install ./build/piaoantong_*.deb
# Assumes scripts/setup.sh has run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
rm -f build/piaoantong_*.deb
(cd build && cpack -G DEB)
ls build/piaoantong_*.deb
