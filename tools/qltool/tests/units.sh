#!/bin/bash
# qltool units: conversions by name with the system's rounding, saturation and wraps.
set -u
Q=$1
fail=0
check() {
  local want=$1; shift
  local got
  got=$("$Q" units "$@" 2>&1)
  if [ "$got" != "$want" ]; then echo "FAIL: qltool units $*: got '$got', want '$want'"; fail=1; fi
}
check 1 PXTTOCXT 6 --ppi 120
check -1 PXTTOCXT -6 --ppi 120
check 120 PXTTOCXT 1440 --ppi 120
check 15 CXTTOPXT 1
check 32767 CXTTOPXT 2185
check -32768 CXTTOPXT -2185
check -32085 CXTTOPXT -2139
check 202 PXTTOCXT 1440 --scaled --scale 200 --origin 10,20
check 212 PYTTOCYT 1440 --scaled --scale 200 --origin 10,20
check 1440 CXTTOPXT 202 --scaled --scale 200 --origin 10,20
check 0 FMPXTTOCXT -1
check -25536 TYTTOCYT 30000
check 12 cyttotyt 16
check -25536,1920 PAGETOCLIENT 30000,1440 --factor 20
check 0,75 CLIENTTOPAGE -7,9 --at 3,1 --factor 2
check 0,20,10,40 ORIENTRECT 10,40,0,20
# The state set by the options, saved and restored whole.
saved=$("$Q" units GETGDIMETRICS --ppi 300 --ppiy 600 --scale 150 --origin -5,9 --scaled)
check "$saved" RESTOREGDIMETRICS --ppi 300 --ppiy 600 --scale 150 --origin -5,9 --scaled
# Restoring asks the device nothing: a resolution no device has comes back.
check 1,65526,5,100,1,50,70,25,35 RESTOREGDIMETRICS 1,65526,5,100,1,50,70,25,35
"$Q" units NOSUCH 1 >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAIL: unknown routine"; fail=1; }
"$Q" units PXTTOCXT 40000 >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAIL: out-of-range value"; fail=1; }
exit $fail
