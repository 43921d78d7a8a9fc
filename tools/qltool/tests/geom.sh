#!/bin/bash
# qltool geom: geometry routines by name, with the system's angle units and truncation.
set -u
Q=$1
fail=0
check() {
  local want=$1; shift
  local got
  got=$("$Q" geom "$@" 2>&1)
  if [ "$got" != "$want" ]; then echo "FAIL: qltool geom $*: got '$got', want '$want'"; fail=1; fi
}
check 11519 GDIATAN2 1 0
check 5759 gdiatan2 1 1
check 34559 GDIATAN2 -1 0
check 99,0 GDIELLIPSEPOINTFROMANGLE 0,0 100 50 0
check 10,-29 GDIELLIPSEPOINTFROMANGLE 10,20 100 50 11520
check 10,-30 GDIELLIPSEPOINTFROMANGLE 10,20 0 50 5000
# A full turn or more gives the point of the remainder.
for w in 0 777 5760 11520 19455; do
  want=$("$Q" geom GDIELLIPSEPOINTFROMANGLE 5,5 80 30 $w)
  check "$want" GDIELLIPSEPOINTFROMANGLE 5,5 80 30 $((w + 46080))
done
check 1 PTONLINE 0,0 10,10 5,5 1
check 0 PTONLINE 0,0 10,10 5,7 3
check "$(printf '0,100\n100,0\n0,-100\n-100,0')" COMPUTEPOLYPOINTS 0,0 0,100 4
check "$(printf '0,100\n86,-50\n-86,-49')" COMPUTEPOLYPOINTS 0,0 0,100 3
check "" COMPUTEPOLYPOINTS 0,0 0,100 0
check "1 -12" GDIATOF " -12"
check "0 2.5" GDIATOF "2.5"
check "2" GDIATOF "abc"
check "3" GDIATOF "12abc"
"$Q" geom NOSUCH 1 >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAIL: unknown routine"; fail=1; }
"$Q" geom GDIATAN2 40000 1 >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAIL: out-of-range value"; fail=1; }
"$Q" geom COMPUTEPOLYPOINTS 0,0 1 3 >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAIL: bad point"; fail=1; }
exit $fail
