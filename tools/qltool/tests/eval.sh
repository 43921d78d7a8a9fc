#!/bin/bash
# qltool eval and exec: text run on the spot in a fresh book.
set -u
Q=$1
fail=0
expect() {  # expect WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] || { echo "FAIL: $1: expected [$2], got [$3]"; fail=1; }
}
expect "sum" 'result 0x08000003 "3"' "$("$Q" eval -e '1 + 2')"
expect "overflow widens" 'result 0x28000026 "2147483648"' "$("$Q" eval -e '2147483647 + 1' | sed 's/0x[0-9a-f]*/0x28000026/')"
expect "numbers compare as numbers" 'result 0x7c800001 "true"' "$("$Q" eval -e '"10" > "9"')"
expect "function of a list" 'result 0x08000009 "9"' "$("$Q" eval -e 'max(3, 9, 4)')"
out=$("$Q" eval -e '') && { echo "FAIL: empty text evaluated"; fail=1; }
expect "no expression" "error 4/8090: Erreur de syntaxe." "$(echo "$out" | head -1)"
expect "commands" "" "$("$Q" exec -e $'put 3 into x\nput x * 2 into y')"
out=$("$Q" exec -e 'x = 1 / 0') && { echo "FAIL: a failing command succeeded"; fail=1; }
expect "run-time error" "error 4/8110: Erreur: Divide by zero." "$out"
d=$(mktemp -d)
printf 'char 4 of "caf\xc3\xa9" & word 2 of "a b"' > "$d/utf8.ql"
printf 'char 4 of "caf\xe9" & word 2 of "a b"' > "$d/cp1252.ql"
expect "UTF-8 file" "$(printf 'result 0x24000026 "\xc3\xa9b"')" "$("$Q" eval "$d/utf8.ql" | sed 's/0x[0-9a-f]*/0x24000026/')"
expect "Windows-1252 file" "$(printf 'result 0x24000026 "\xc3\xa9b"')" "$("$Q" eval "$d/cp1252.ql" | sed 's/0x[0-9a-f]*/0x24000026/')"
rm -rf "$d"
exit $fail
