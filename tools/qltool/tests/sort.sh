#!/bin/bash
# qltool sort: key order, compare routine, scratch areas of every size.
set -u
Q=$1
fail=0
check() {  # expected, then the command's arguments
  local want=$1; shift
  local got
  got=$("$Q" "$@" 2>&1)
  if [ "$got" != "$want" ]; then echo "FAIL: qltool $*: got '$got', want '$want'"; fail=1; fi
}
check "1 3 3 5 9" sort keys 5 3 9 3 1
check "1 3 3 5 9" sort keys --scratch 0 5 3 9 3 1
# 5-byte elements: the pivot takes 6 bytes; 8 bytes of scratch (size + 3) exchange-sort.
check "1@4 3@1 3@3 5@0 9@2" sort keys --size 5 --scratch 8 5 3 9 3 1
check "1@4 3@1 3@3 5@0 9@2" sort keys --size 5 --scratch 2 5 3 9 3 1
# Keys are unsigned words: -1 is 65535.
check "0 2 65535" sort keys 2 -1 0
check "1 2 3 4 5 6 7 8 9 10 11 12" sort keys --scratch 10 12 3 7 1 9 2 11 5 8 4 10 6
check "-7 0 2" sort callback 2 -7 0
check "-100000@4 -3@1 3@3 5@0 9@2" sort callback --size 8 --scratch 3 5 -3 9 3 -100000
check "Alpha beta gamma" sort strings beta Alpha gamma
"$Q" sort keys --size 5 x >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAIL: bad value accepted"; fail=1; }
"$Q" sort callback --size 2 1 2 >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAIL: short element accepted"; fail=1; }
exit $fail
