#!/bin/bash
# qltool colour: base and system colour tables, identity palettes and list editing.
set -u
Q=$1
fail=0
check() {
  local want=$1; shift
  local got
  got=$("$Q" colour "$@" 2>&1)
  if [ "$got" != "$want" ]; then echo "FAIL: qltool colour $*: got '$got', want '$want'"; fail=1; fi
}
out=$("$Q" colour)
sec() { printf '%s\n' "$out" | awk -v s="$1" '$0 == s {on=1; next} /^[a-z]/ {on=0} on'; }
[ "$(sec 'base colours' | wc -l)" = 32 ] || { echo "FAIL: 32 base colours"; fail=1; }
[ "$(sec 'base colours' | sed -n 24p)" = "23: 164,200,240" ] || { echo "FAIL: base colour 23"; fail=1; }
[ "$(sec 'system colours' | wc -l)" = 20 ] || { echo "FAIL: 20 system colours"; fail=1; }
ident=$(sec 'identity palette')
[ "$(printf '%s\n' "$ident" | wc -l)" = 256 ] || { echo "FAIL: 256 identity entries"; fail=1; }
# The system colours at both ends of the identity palette.
sys=$(sec 'system colours' | sed 's/^[0-9]*: //')
ends=$(printf '%s\n' "$ident" | sed -n '1,10p;247,256p' | sed 's/^[0-9]*: //')
[ "$sys" = "$ends" ] || { echo "FAIL: identity palette ends are not the system colours"; fail=1; }
# The base colours that are not system colours come next, each once.
[ "$(printf '%s\n' "$ident" | sed -n 11p)" = "10: 191,0,0" ] || { echo "FAIL: entry 10"; fail=1; }
[ "$(printf '%s\n' "$ident" | sed 's/^[0-9]*: //' | sed -n '11,246p' | grep -v '^0,0,0$' | sort | uniq -d)" = "" ] \
  || { echo "FAIL: duplicates in the identity palette"; fail=1; }
"$Q" colour --no-palette | grep -q "none: the display has no palette" || { echo "FAIL: no-palette display"; fail=1; }

check "$(printf '0,255,0\n255,0,0\n0,0,255')" dedupe 255,0,0 0,255,0 255,0,0 0,0,255
check "$(printf '7,7,7\n0,0,0,4')" strip 0,0,0 7,7,7 255,255,255 0,0,0,4
check "$(printf '0,0,0\n7,7,7')" strip 0,0,0 7,7,7 --no-palette
check "$(printf '1,1,1')" common 2,2,2 -- 2,2,2 1,1,1 2,2,2
[ "$("$Q" colour identity 9,9,9 | sed -n 11p)" = "10: 9,9,9" ] || { echo "FAIL: identity from a list"; fail=1; }
[ "$("$Q" colour build 9,9,9 191,0,0 | sed -n 23,25p)" = "$(printf '22: 9,9,9\n23: 191,0,0\n24: 0,0,0')" ] \
  || { echo "FAIL: build with a palette"; fail=1; }
check 1 stock 192,192,192
check 0 upper 128,128,128
check 1 upper 192,192,192
check 1 stockpalette 0,0,0 255,255,255
check 0 stockpalette 255,255,255 0,0,0
"$Q" colour nosuch >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAIL: unknown request"; fail=1; }
"$Q" colour dedupe 256,0,0 >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAIL: bad entry"; fail=1; }
exit $fail
