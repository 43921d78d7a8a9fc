#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, starting from its
# seed corpus. Targets run side by side, as many at once as there are cores.
set -euo pipefail
dir=$(cd "$1" && pwd); seconds=${2:-20}
src="$(cd "$(dirname "$0")/.." && pwd)/fuzz"
jobs=${QL_FUZZ_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() {  # target
  local t=$1 name corpus
  name=$(basename "$t")
  corpus="$work/$name"
  mkdir -p "$corpus"
  [ -d "$src/corpus/${name#fuzz_}" ] && cp -r "$src/corpus/${name#fuzz_}/." "$corpus/"
  if (cd "$work" && "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
        -artifact_prefix="$work/$name-" "$corpus" >"$corpus.log" 2>&1); then
    echo "fuzzed $name for ${seconds}s"
  else
    echo "fuzz target $name failed:"
    tail -n 60 "$corpus.log"
    return 1
  fi
}
export -f run_one
export work src seconds

shopt -s nullglob
targets=("$dir"/bin/fuzz_*)
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
echo "fuzz targets run: ${#targets[@]}"
