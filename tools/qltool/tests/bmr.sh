#!/bin/bash
# qltool bmr: each bitmap drawing routine on the test canvas (teal backdrop,
# default system colours: white key and highlight, grey shadow, light grey face).
set -u
Q=$1
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# check ROUTINE [--flags N] -- X,Y=R,G,B ...
check() {
  local routine=$1; shift
  local opts=()
  while [ "$1" != "--" ]; do opts+=("$1"); shift; done
  shift
  local args=() want=""
  for fact in "$@"; do
    args+=(--pixel "${fact%%=*}")
    want+="${fact%%=*} ${fact#*=}"$'\n'
  done
  local got
  got=$("$Q" bmr "$routine" "${opts[@]}" "${args[@]}" 2>&1)
  if [ "$got"$'\n' != "$want" ]; then echo "FAIL: qltool bmr $routine: got '$got', want '$want'"; fail=1; fi
}
teal=0,128,128 white=255,255,255 grey=128,128,128 face=192,192,192
# The key colour stays transparent; the picture's colours come through.
check BMRDRAWBITMAP -- 8,8=$teal 10,10=0,0,0 12,12=255,0,0 15,15=0,0,255 23,23=$teal
# The shadow follows the shape two pixels right and down.
check BMRDRAWBITMAPWITHSHADOW -- 8,8=$teal 10,10=0,0,0 23,23=$grey 24,24=$teal
# Pressed: black turns dark red.
check BMRDRAWDOWNBITMAP -- 10,10=128,0,0 12,12=255,0,0 8,8=$teal
# Disabled: the shape in the shadow colour; the highlight copy shows only
# when the key is kept apart from it.
check BMRDRAWSHADOW2 -- 10,10=$grey 15,15=$grey 22,15=$white 8,8=$teal
check BMRDRAWSHADOW1 -- 10,10=$grey 22,15=$teal
# Bevels: highlight one line on top and left, shadow two lines on bottom and right; swapped when sunken.
check BMRDRAWBEVEL -- 30,4=$white 4,20=$white 30,5=$teal 30,43=$grey 30,42=$grey 59,20=$grey 58,20=$grey 57,20=$teal
check BMRDRAWSUNKENBEVEL -- 30,4=$grey 30,5=$grey 4,20=$grey 30,43=$white 30,42=$teal
# The pressed face: the checkerboard of rows 0x55 and 0xAA in face and highlight colours.
check BMRDRAWBUTTON --flags 2 -- 4,4=$white 5,4=$face 4,5=$face 5,5=$white 11,11=$white 12,11=$face
# Up face: the picture centred at (24, 16) over the face, transparently, in a raised bevel.
check BMRDRAWBUTTON --flags 0x15 -- 4,4=$white 30,43=$grey 24,16=$face 26,18=0,0,0 30,20=255,0,0 22,14=$face
check BMRDRAWBACKGROUND -- 4,4=$face 59,43=$face 3,3=$teal 60,44=$teal
check BMRDRAWPATTERN -- 4,4=$white 5,4=$face
check BMRDRAWFRAMEAROUNDIT -- 3,3=0,0,0 60,3=0,0,0 60,44=0,0,0 3,44=0,0,0 4,4=$teal
check BMRDRAWSTATUSBAR -- 30,4=$grey 30,5=$white 30,6=$face 30,43=$grey
# The snapshot is a PNG picture.
"$Q" bmr BMRDRAWBUTTON --flags 0x26 --snapshot "$dir/button.png" || { echo "FAIL: snapshot"; fail=1; }
[ "$(head -c 8 "$dir/button.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || { echo "FAIL: not a PNG"; fail=1; }
"$Q" bmr NOSUCH >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAIL: unknown routine"; fail=1; }
"$Q" bmr BMRDRAWBITMAP --pixel 99,0 >/dev/null 2>&1; [ $? -eq 2 ] || { echo "FAIL: pixel off the canvas"; fail=1; }
exit $fail
