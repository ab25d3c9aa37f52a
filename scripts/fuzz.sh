#!/usr/bin/env bash
# Runs each fuzz target for a fixed time (PIAOANTONG_FUZZ_SECONDS, default 30) on a seed corpus taken from
# Data/. Usage: scripts/fuzz.sh <folder of the built fuzz targets>. A crash or a broken invariant fails the
# run; the input that caused it is left in <folder>/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:?usage: scripts/fuzz.sh <folder of the fuzz targets>}
seconds=${PIAOANTONG_FUZZ_SECONDS:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$bin/artifacts"

seed() { # seed <name> <files…>
  local name=$1
  shift
  mkdir -p "$work/$name-seeds" "$work/$name-corpus"
  cp "$@" "$work/$name-seeds/"
}
seed settings Data/Config.ini
seed language Data/Language/*.ini
seed layout Data/Template/*.fr3

export ASAN_OPTIONS="detect_leaks=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for pair in settings:FuzzSettingsReader language:FuzzLanguageReader layout:FuzzLayoutReader; do
  name=${pair%%:*}
  target=${pair#*:}
  echo "fuzz: $target for ${seconds}s"
  "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$bin/artifacts/$target-" "$work/$name-corpus" "$work/$name-seeds" 2>"$work/$target.log" \
    || { tail -n 60 "$work/$target.log"; exit 1; }
  grep -E "^stat::number_of_executed_units|^Done" "$work/$target.log" || true
done
