#!/bin/bash
# qltool path: DOS paths under the drive map, existing files found whatever
# the case of their names.
set -u
Q=$1
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export HOME=$T/home XDG_CONFIG_HOME=$T/home/cfg XDG_CACHE_HOME=$T/home/cache
mkdir -p "$HOME/Books/Sub" "$T/elsewhere"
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
check "unmapped C is home"      "$HOME/Books/Demo.qln"   "$Q" path 'C:\BOOKS\Demo.QLN'
"$Q" ini set QUILLON.INI Drives C '~/Books' || fail=1
"$Q" ini set QUILLON.INI Drives e "$T/elsewhere" || fail=1
check "mapped C, any case"      "$HOME/Books/Demo.qln"   "$Q" path 'C:\DEMO.QLN'
check "forward slashes"         "$HOME/Books/Sub"        "$Q" path 'c:/sub'
check "new file keeps spelling" "$HOME/Books/Sub/NewFile.Txt" "$Q" path 'C:\SUB\NewFile.Txt'
check "dots stay on the drive"  "$HOME/Books/Demo.qln"   "$Q" path 'C:\..\..\demo.qln'
check "second drive"            "$T/elsewhere/x.txt"     "$Q" path 'E:\x.txt'
check "host path as it stands"  "/etc/hosts"             "$Q" path /etc/hosts
check "invalid drive"           'qltool path: Q:\x: DOS error 15' "$Q" path 'Q:\x'
exit $fail
