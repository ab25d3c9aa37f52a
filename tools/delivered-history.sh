#!/usr/bin/env bash
# Writes foundation/delivered-history.sha256: the SHA-256 of every version of the delivered language files and
# layouts in this repository's history, by path under Data/. A data folder laid out before the program kept a
# record of what it delivered (Data/Delivered.sha256) is judged by this list: a file equal to one of these
# versions is an unchanged copy and gets the newer one; any other is the user's and is kept.
# The list only needs the versions delivered before that record existed, so it is made once, not kept up.
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"
out=foundation/delivered-history.sha256
{
  echo "# SHA-256 of every earlier version of the delivered files (made by tools/delivered-history.sh)"
  git log --format=%H -- Data/Language Data/Template | while read -r commit; do
    git ls-tree -r -z "$commit" -- Data/Language Data/Template | while IFS= read -r -d '' entry; do
      blob=$(printf '%s' "$entry" | cut -f1 | cut -d' ' -f3)
      path=${entry#*$'\t'}
      printf '%s  %s\n' "$(git cat-file blob "$blob" | sha256sum | cut -d' ' -f1)" "${path#Data/}"
    done
  done | LC_ALL=C sort -u -k2 -k1
} >"$out"
echo "wrote $out ($(grep -vc '^#' "$out") versions)"
