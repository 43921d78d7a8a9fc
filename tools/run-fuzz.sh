#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, starting from its seed corpus.
set -euo pipefail
dir=$1; seconds=${2:-20}
src="$(cd "$(dirname "$0")/.." && pwd)/fuzz"
shopt -s nullglob
count=0
for t in "$dir"/bin/fuzz_*; do
  name=$(basename "$t")
  corpus=$(mktemp -d)
  [ -d "$src/corpus/${name#fuzz_}" ] && cp -r "$src/corpus/${name#fuzz_}/." "$corpus/"
  echo "fuzzing $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
       "$corpus" >"$corpus.log" 2>&1 || { tail -n 60 "$corpus.log"; exit 1; }
  rm -rf "$corpus" "$corpus.log"
  count=$((count + 1))
done
echo "fuzz targets run: $count"
