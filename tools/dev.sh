#!/usr/bin/env bash
# Set-up and build driver for a fresh Debian machine (run as root, or with sudo).
#
#   bash tools/dev.sh run [BOOK]   build, then start the reader on BOOK (default: the bundled sample
#                                  book) in a window, or headless with a snapshot when no display is there
#   bash tools/dev.sh test         build twice (release; debug with sanitizers), run every test,
#                                  then run each fuzz target briefly
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
top=$(pwd)
jobs=$(nproc)

packages=(build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libfreetype-dev libfontconfig-dev
  libpng-dev zlib1g-dev libssl-dev nlohmann-json3-dev fonts-liberation fonts-dejavu-core xvfb xdotool liblua5.4-dev
  poppler-utils
  unrtf pandoc libreoffice-writer-nogui)  # the rich-text checks against other programs

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

configure_build() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
  run)
    install_packages
    configure_build "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DQL_TESTS=OFF -DQL_BENCH=OFF
    shift
    args=()  # a book named relative to where the command was given
    for a in "$@"; do
      if [ "${a:0:1}" != / ] && [ -e "$here/$a" ]; then args+=("$here/$a"); else args+=("$a"); fi
    done
    exec "$top/tools/run-demo.sh" "$top/build/release" "${args[@]}"
    ;;
  test)
    install_packages
    export QUILLON_DISPLAY=headless
    configure_build "$top/build/release" -DCMAKE_BUILD_TYPE=Release
    ctest --test-dir "$top/build/release" -j "$jobs" --output-on-failure --timeout 300
    configure_build "$top/build/asan" -DCMAKE_BUILD_TYPE=Debug -DQL_SANITIZE=ON -DQL_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir "$top/build/asan" -j "$jobs" --output-on-failure --timeout 600
    configure_build "$top/build/fuzz" -DCMAKE_BUILD_TYPE=Debug -DQL_FUZZ=ON -DQL_TESTS=OFF \
      -DQL_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    "$top/tools/run-fuzz.sh" "$top/build/fuzz" "${QL_FUZZ_SECONDS:-20}"
    # Benchmarks: a short smoke run, so that they keep building and running.
    for b in "$top"/build/release/bin/bench_*; do
      [ -x "$b" ] || continue
      "$b" --benchmark_min_time=0.01 >/dev/null
    done
    ;;
  *)
    sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
