#!/usr/bin/env bash
# qltool dbf: a table made, filled, indexed, searched, marked and packed.
set -euo pipefail
. "$(dirname "$0")/setup.sh"

"$q" dbf create 'C:\PEOPLE' NAME:C:20 BORN:D PAID:L SUM:N:8:2 NOTE:M | grep -qx 'C:\\PEOPLE.DBF' || fail "create"
[ "$(stat -c %s "$tmp/PEOPLE.DBF")" = 194 ] || fail "header size"
[ "$(stat -c %s "$tmp/PEOPLE.DBT")" = 512 ] || fail "memo file size"
"$q" dbf append 'C:\PEOPLE' NAME=Smith BORN=12/24/94 PAID=y SUM=12.5 'NOTE=Grüße' >/dev/null
"$q" dbf append 'C:\PEOPLE' NAME=Adams SUM=3 >/dev/null
"$q" dbf append 'C:\PEOPLE' NAME=Baker SUM=-1 >/dev/null
if "$q" dbf append 'C:\PEOPLE' NAME=Huge SUM=1234567 2>"$tmp/err"; then fail "too wide a number"; fi
grep -q 'error -62' "$tmp/err" || fail "number error: $(cat "$tmp/err")"

"$q" dbf index 'C:\PEOPLE' 'C:\BYNAME' 'UPPER(NAME)' | grep -qx 'C:\\BYNAME.NDX' || fail "index"
out=$("$q" dbf list 'C:\PEOPLE' --index 'C:\BYNAME')
[ "$(sed -n '2,4p' <<<"$out" | cut -d' ' -f2)" = $'NAME=Adams\nNAME=Baker\nNAME=Smith' ] || fail "index order: $out"
grep -q 'NOTE=Grüße' <<<"$out" || fail "memo text: $out"
out=$("$q" dbf find 'C:\PEOPLE' 'C:\BYNAME' SMI)
grep -qx 'found' <<<"$out" && grep -q '^1 NAME=Smith BORN=12/24/94 PAID=Y SUM=12.50' <<<"$out" || fail "find: $out"
"$q" dbf --date-format 'DD MMM CCYY' list 'C:\PEOPLE' | grep -q 'BORN=24 Dec 1994' || fail "date format"

"$q" dbf delete 'C:\PEOPLE' 2
"$q" dbf list 'C:\PEOPLE' | grep -q '^2 ' && fail "marked record listed"
"$q" dbf list 'C:\PEOPLE' --all | grep -q '^2 \* NAME=Adams' || fail "marked record with --all"
"$q" dbf pack 'C:\PEOPLE' | grep -qx '2 records' || fail "pack"
# The index was not open while packing: it is stale until rebuilt.
if "$q" dbf check 'C:\PEOPLE' 'C:\BYNAME' 2>"$tmp/err"; then fail "stale index passed"; fi
grep -q 'check: error' "$tmp/err" || fail "check: $(cat "$tmp/err")"

printf 'not a table at all' > "$tmp/JUNK.DBF"
if "$q" dbf list 'C:\JUNK' 2>"$tmp/err"; then fail "junk listed"; fi
grep -q 'error -40' "$tmp/err" || fail "junk: $(cat "$tmp/err")"
"$q" dbf error -20 | grep -q 'Speicher' || fail "error text"

# A relative host path names a file below the current folder, not the home.
mkdir "$tmp/here"
(cd "$tmp/here" && "$q" dbf create TEAM NAME:C:10 >/dev/null && "$q" dbf append TEAM NAME=Ann >/dev/null) ||
  fail "relative table"
[ -f "$tmp/here/TEAM.DBF" ] || fail "relative table made elsewhere"
[ ! -e "$tmp/TEAM.DBF" ] || fail "relative table made under the home"
(cd "$tmp/here" && "$q" dbf list TEAM) | grep -q '^1 NAME=Ann' || fail "relative list"
exit 0
