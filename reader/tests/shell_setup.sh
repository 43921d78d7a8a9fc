# The set-up the reader's shell tests start with, sourced by each after its
# own description: the reader and qltool from the test's arguments, a
# scratch folder that goes when the test ends (with the programs a test
# starts in the background and lists in `background`), a private profile
# folder, the headless display, fail() (showing the end of "$tmp/err" when
# there is one), pixel(), and a skip when qltool cannot build books (a test
# that has a part without books sets books_optional=1 before sourcing and
# asks hasBookBuild itself).
set -uo pipefail
quillon=$1
qltool=$2
tmp=$(mktemp -d)
background=()
cleanup() {
  local p
  for p in "${background[@]}"; do [ -n "$p" ] && kill "$p" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$tmp/config"
export QUILLON_DISPLAY=headless
fail() { echo "FAIL: $*"; [ -f "$tmp/err" ] && tail -20 "$tmp/err"; exit 1; }
pixel() {  # file x y -> RRGGBB
  python3 "$(dirname "${BASH_SOURCE[0]}")/../../tools/qltool/tests/png_pixels.py" "$1" "$2,$3"
}
hasBookBuild() { grep -q 'book build' <<<"$("$qltool" book 2>&1)"; }

[ "${books_optional:-0}" = 1 ] || hasBookBuild || { echo "SKIPPED: qltool book build is not available"; exit 0; }
