#!/bin/bash
# qltool res on a library loaded by name (the test module built beside the
# platform library) and on names that must be refused.
# usage: res.sh QLTOOL
set -u
qltool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -p "$HOME"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The test module exists only in builds with tests.
lib=$(dirname "$qltool")/../lib/libqltestmod.so
if [[ ! -e $lib ]]; then
  echo "no test module in this build"
  exit 0
fi

got=$("$qltool" res string qltestmod 1) || fail "string: exit $?"
[[ "$got" == "Loaded from the test module" ]] || fail "string: '$got'"

got=$("$qltool" res list QLTESTMOD.DLL) || fail "list: exit $?"
grep -qx '6 1 43' <<< "$got" || fail "list: no string bundle in '$got'"
grep -qx '10 "GREETING" 12' <<< "$got" || fail "list: no GREETING in '$got'"

got=$("$qltool" res dump qltestmod rcdata greeting) || fail "dump: exit $?"
[[ "$got" == "6d 6f 64 75 6c 65 20 64 61 74 61 00" ]] || fail "dump: '$got'"

"$qltool" res string qltestmod 2 > /dev/null 2>&1 && fail "absent string reported as found"
"$qltool" res list "$lib" > /dev/null 2>&1 && fail "a path was loaded"
"$qltool" res list NOSUCHMODULE > /dev/null 2>&1 && fail "unknown module loaded"
"$qltool" res list > /dev/null 2>&1
[[ $? -eq 2 ]] || fail "usage error not reported"

if [[ $failures -ne 0 ]]; then
  echo "$failures failures"
  exit 1
fi
echo "qltool res cases pass"
