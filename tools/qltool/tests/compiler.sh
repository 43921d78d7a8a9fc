#!/bin/bash
# qltool vocab, parse and tokens: the compiler's word tables, parser and token filter.
set -u
Q=$1
fail=0
check() {
  local want=$1; shift
  local got
  got=$("$Q" "$@" 2>&1)
  if [ "$got" != "$want" ]; then echo "FAIL: qltool $*: got '$got', want '$want'"; fail=1; fi
}
check "110 322" vocab character
check "$(printf '110 322\n114 0')" vocab char
check "110 322" vocab 110 CHAR
check "117 -29" vocab 117 real
check "112 0x4004" vocab 112 bounds
check "116 2212" vocab 116 _Idle
check "$(printf '110 character\n110 char')" vocab 110 322
check "113 sysversion" vocab 113 92
"$Q" vocab tables | grep -qx "112 142 words, table size 233, chained" || { echo "FAIL: vocab tables 112"; fail=1; }
"$Q" vocab nosuchword >/dev/null 2>&1 && { echo "FAIL: vocab of an unknown word succeeded"; fail=1; }
check "(^ a (^ b c))" parse --expr -e "a ^ b ^ c"
check "(= (not a) b)" parse --expr -e "not a = b"
check "$(printf '(block\n  (put (word 2 x) (into (Field "a"))))')" parse --command -e 'put word 2 of x into field "a"'
check "$(printf '298 0 ""\n379 65535 "x"\n450 391 "is not in"\n379 65535 "y"\n0 0 ""')" tokens --expr -e "x is not in y"
check "error 9 (status 1) at line 1 column 5 (offset 4, length 4): Chaîne incomplète." parse --command -e 'put "abc'
f=$(mktemp)
printf 'to handle a\n  beep 1\nend a' > "$f"
check "$(printf '(script\n  (handler handle a\n    (params)\n    (block\n      (beep 1))))')" parse "$f"
rm -f "$f"
exit $fail
