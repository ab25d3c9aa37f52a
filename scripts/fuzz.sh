#!/usr/bin/env bash
# Runs each fuzz target for a fixed time (PIAOANTONG_FUZZ_SECONDS, default 30) on a seed corpus taken from
# Data/ and the sample Access files. Usage: scripts/fuzz.sh <folder of the built fuzz targets>. A crash or a
# broken invariant fails the run; the input that caused it is left in <folder>/artifacts/.
# The Access reader is the exception: the reader library's own faults are known and end only the reader
# process, so that target runs past crashes, running out of memory and timeouts, and the inputs that caused
# them are kept in <folder>/artifacts/ and counted for study.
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
seed jetreader tests/fixtures/mdb/*.mdb
# What the reader writes for the Jet 4 sample: its catalog, and its one table after that table's column kinds.
seed jetframes fuzz/seeds/jetframes/*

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

# The frames the program takes from the reader process: strict, like the readers above.
echo "fuzz: FuzzJetFrames for ${seconds}s"
"$bin/FuzzJetFrames" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
  -artifact_prefix="$bin/artifacts/FuzzJetFrames-" "$work/jetframes-corpus" "$work/jetframes-seeds" \
  2>"$work/FuzzJetFrames.log" || { tail -n 60 "$work/FuzzJetFrames.log"; exit 1; }
grep -E "^stat::number_of_executed_units|^Done" "$work/FuzzJetFrames.log" || true

# The reader process's own work, in forked runs that go on past the reader library's faults. The reader runs
# with 512 MB in the program; here with a little more, for the fuzzer's own books.
echo "fuzz: FuzzJetReader for ${seconds}s (faults of the reader library kept, not failed)"
"$bin/FuzzJetReader" -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -max_len=4000000 \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
  -artifact_prefix="$bin/artifacts/FuzzJetReader-" "$work/jetreader-corpus" "$work/jetreader-seeds" \
  2>"$work/FuzzJetReader.log" || { tail -n 60 "$work/FuzzJetReader.log"; exit 1; }
kept=$(find "$bin/artifacts" -name 'FuzzJetReader-*' | wc -l)
echo "fuzz: FuzzJetReader: $kept inputs that end the reader process are in $bin/artifacts/"
