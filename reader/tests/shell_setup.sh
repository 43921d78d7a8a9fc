# The set-up the reader's shell tests start with, sourced by each after its
# own description: the reader and qltool from the test's arguments, a
# scratch folder that goes when the test ends, a private profile folder,
# the headless display, fail(), and a skip when qltool cannot build books.
set -uo pipefail
quillon=$1
qltool=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config"
export QUILLON_DISPLAY=headless
fail() { echo "FAIL: $*"; exit 1; }

grep -q 'book build' <<<"$("$qltool" book 2>&1)" || { echo "SKIPPED: qltool book build is not available"; exit 0; }
