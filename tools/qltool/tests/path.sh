#!/bin/bash
# qltool path: DOS paths under the drive map, existing files found whatever
# the case of their names.
set -u
. "$(dirname "$0")/setup.sh"
mkdir -p "$HOME/Books/Sub" "$tmp/elsewhere"
echo book > "$HOME/Books/Demo.qln"
fail=0
check() {
  local what=$1 want=$2
  shift 2
  local got
  got=$("$@" 2>&1)
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: expected [$want], got [$got]"
    fail=1
  fi
}
check "unmapped C is home"      "$HOME/Books/Demo.qln"   "$q" path 'C:\BOOKS\Demo.QLN'
"$q" ini set QUILLON.INI Drives C '~/Books' || fail=1
"$q" ini set QUILLON.INI Drives e "$tmp/elsewhere" || fail=1
check "mapped C, any case"      "$HOME/Books/Demo.qln"   "$q" path 'C:\DEMO.QLN'
check "forward slashes"         "$HOME/Books/Sub"        "$q" path 'c:/sub'
check "new file keeps spelling" "$HOME/Books/Sub/NewFile.Txt" "$q" path 'C:\SUB\NewFile.Txt'
check "dots stay on the drive"  "$HOME/Books/Demo.qln"   "$q" path 'C:\..\..\demo.qln'
check "second drive"            "$tmp/elsewhere/x.txt"     "$q" path 'E:\x.txt'
check "host path as it stands"  "/etc/hosts"             "$q" path /etc/hosts
check "invalid drive"           'qltool path: Q:\x: DOS error 15' "$q" path 'Q:\x'
exit $fail
