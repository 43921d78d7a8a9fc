#!/bin/bash
# qltool dos: the DOS services routines called by name on a private drive map.
set -u
Q=$1
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export HOME=$T/home XDG_CONFIG_HOME=$T/home/cfg XDG_CACHE_HOME=$T/home/cache
mkdir -p "$T/c/Books" "$T/outside"
echo secret > "$T/outside/secret.txt"
printf 'hello' > "$T/c/Books/a.txt"
"$Q" ini set QUILLON.INI Drives C "$T/c" || exit 1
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
check "exists"            "1"                  "$Q" dos FileExists 'C:\BOOKS\A.TXT'
check "size"              "5"                  "$Q" dos GETFILESIZE 'C:\BOOKS\*.TXT'
check "copy"              "1"                  "$Q" dos COPYFILE 'C:\BOOKS\A.TXT' 'C:\BOOKS\B.TXT'
check "copy onto itself"  "-5"                 "$Q" dos COPYFILE 'C:\BOOKS\A.TXT' 'c:\books\a.txt'
check "list"              "a.txt
B.TXT"                                         "$Q" dos GETFILEONLYLIST 'C:\BOOKS\' '' ''
check "move no replace"   "-80"                "$Q" dos MOVEFILE 'C:\BOOKS\B.TXT' 'C:\BOOKS\A.TXT'
check "remove pattern"    "-2"                 "$Q" dos REMOVEFILE 'C:\BOOKS\*.*'
check "host path"         "-3"                 "$Q" dos COPYFILE "$T/outside/secret.txt" 'C:\S.TXT'
check "climb"             "-3"                 "$Q" dos FILEEXISTS 'C:\..\..\OUTSIDE\SECRET.TXT'
check "drives"            "C"                  "$Q" dos GETDRIVELIST
check "kind"              "fixed"              "$Q" dos GETDRIVEKIND C
check "no drive"          "error -1"           "$Q" dos GETDRIVEKIND Q
check "set date"          "1"                  "$Q" dos SETFILEDATE 'C:\BOOKS\A.TXT' 01/01/2000 00:00
check "date"              "01/01/100 00:00:00" "$Q" dos GETFILEDATE 'C:\BOOKS\A.TXT'
check "attributes"        "A"                  "$Q" dos GETFILEATTRIBUTES 'C:\BOOKS\A.TXT'
check "bad letter"        "0"                  "$Q" dos SETFILEATTRIBUTES 'C:\BOOKS\A.TXT' RX
check "clock"             "0"                  "$Q" dos SETSYSTEMDATE 1 1 1990
[ "$(cat "$T/outside/secret.txt")" = secret ] || { echo "FAIL: outside file changed"; fail=1; }
[ ! -e "$T/c/S.TXT" ] || { echo "FAIL: host path copied"; fail=1; }
exit $fail
