#!/bin/bash
# qltool dos: the DOS services routines called by name on a private drive map.
set -u
. "$(dirname "$0")/setup.sh"
mkdir -p "$tmp/c/Books" "$tmp/outside"
echo secret > "$tmp/outside/secret.txt"
printf 'hello' > "$tmp/c/Books/a.txt"
"$q" ini set QUILLON.INI Drives C "$tmp/c" || exit 1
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
check "exists"            "1"                  "$q" dos FileExists 'C:\BOOKS\A.TXT'
check "size"              "5"                  "$q" dos GETFILESIZE 'C:\BOOKS\*.TXT'
check "copy"              "1"                  "$q" dos COPYFILE 'C:\BOOKS\A.TXT' 'C:\BOOKS\B.TXT'
check "copy onto itself"  "-5"                 "$q" dos COPYFILE 'C:\BOOKS\A.TXT' 'c:\books\a.txt'
check "list"              "a.txt
B.TXT"                                         "$q" dos GETFILEONLYLIST 'C:\BOOKS\' '' ''
check "move no replace"   "-80"                "$q" dos MOVEFILE 'C:\BOOKS\B.TXT' 'C:\BOOKS\A.TXT'
check "remove pattern"    "-2"                 "$q" dos REMOVEFILE 'C:\BOOKS\*.*'
check "host path"         "-3"                 "$q" dos COPYFILE "$tmp/outside/secret.txt" 'C:\S.TXT'
check "climb"             "-3"                 "$q" dos FILEEXISTS 'C:\..\..\OUTSIDE\SECRET.TXT'
check "drives"            "C"                  "$q" dos GETDRIVELIST
check "kind"              "fixed"              "$q" dos GETDRIVEKIND C
check "no drive"          "error -1"           "$q" dos GETDRIVEKIND Q
check "set date"          "1"                  "$q" dos SETFILEDATE 'C:\BOOKS\A.TXT' 01/01/2000 00:00
check "date"              "01/01/100 00:00:00" "$q" dos GETFILEDATE 'C:\BOOKS\A.TXT'
check "attributes"        "A"                  "$q" dos GETFILEATTRIBUTES 'C:\BOOKS\A.TXT'
check "bad letter"        "0"                  "$q" dos SETFILEATTRIBUTES 'C:\BOOKS\A.TXT' RX
check "clock"             "0"                  "$q" dos SETSYSTEMDATE 1 1 1990
[ "$(cat "$tmp/outside/secret.txt")" = secret ] || { echo "FAIL: outside file changed"; fail=1; }
[ ! -e "$tmp/c/S.TXT" ] || { echo "FAIL: host path copied"; fail=1; }
exit $fail
