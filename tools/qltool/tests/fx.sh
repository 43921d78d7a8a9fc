#!/bin/bash
# qltool fx: effect texts into descriptions, and effects run frame by frame
# on a test canvas (old picture grey; new picture red on the left, blue on
# the right, white across the middle third).
set -u
Q=$1
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
expect() {  # expect NAME WANT GOT
  if [ "$3" != "$2" ]; then echo "FAIL: $1: got '$3', want '$2'"; fail=1; fi
}
field() {  # field NAME TEXT...: one line of the parse output
  local name=$1; shift
  "$Q" fx parse "$@" | grep "^$name "
}
grey=128,128,128 red=255,0,0 blue=0,0,255 white=255,255,255

# A semicolon is no separator: "left;fast" is one unknown word.
expect "status" "status 5" "$(field status 'wipe,left;fast')"
expect "type" "type 1 wipe" "$(field type 'wipe,left;fast')"
expect "speed" "speed 1 normal" "$(field speed 'wipe,left;fast')"
expect "later words win" "style 2 left" "$(field style zoom left)"
expect "zoom centres" "style 5 center" "$(field style left zoom)"
expect "custom speed" "duration 500" "$(field duration speed 500 dissolve)"
expect "colour" "destination 1 0x0000FF" "$(field destination color 255 0 0 fade)"
expect "bad colour" "destination 0 0x000000" "$(field destination color 1000 0 0 fade)"
expect "wait" "async 0" "$(field async iris wait)"
"$Q" fx parse slow >/dev/null; expect "no effect" 1 $?
"$Q" fx parse >/dev/null 2>&1; expect "usage" 2 $?

# Nine frames of a wipe from the left: the left part is new, the rest old.
got=$("$Q" fx run wipe right --frames 9 --pixel 2,2 --pixel 2,20 --pixel 60,2)
expect "wipe half" "frames 9 left 11 done 0
2,2 $red
2,20 $white
60,2 $grey" "$got"
# Run to the end: the new picture everywhere.
got=$("$Q" fx run zoom out --pixel 0,0 --pixel 63,47 --pixel 32,24)
expect "zoom end" "frames 39 left 0 done 1
0,0 $red
63,47 $blue
32,24 $white" "$got"
# The first rain cell is the top right one (cells of 3: 22 columns of 16).
got=$("$Q" fx run rain --frames 1 --pixel 62,1 --pixel 1,1)
expect "rain first cell" "frames 1 left 351 done 0
62,1 $blue
1,1 $grey" "$got"
for effect in dissolve split iris spiral blinds turnpage fade push slide drip tear puzzle; do
  got=$("$Q" fx run $effect fast --size 40,30 --pixel 0,0 --pixel 39,29 | tail -2)
  expect "$effect end" "0,0 $red
39,29 $blue" "$got"
done
# The snapshot is a PNG picture.
"$Q" fx run fade --frames 2 --snapshot "$dir/fade.png" >/dev/null || { echo "FAIL: snapshot"; fail=1; }
expect "png" "89504e470d0a1a0a" "$(head -c 8 "$dir/fade.png" | od -An -tx1 | tr -d ' \n')"
"$Q" fx run none >/dev/null 2>&1; expect "run none" 1 $?
"$Q" fx run wipe --pixel 64,0 >/dev/null 2>&1; expect "pixel off the canvas" 2 $?
"$Q" fx run >/dev/null 2>&1; expect "run usage" 2 $?
exit $fail
