#!/bin/bash
# qltool bmpbtn: the three looks of a bitmap button, and the notifications a
# parent gets for scripted presses through the headless display.
set -u
Q=$1
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
expect() {   # expect WHAT WANT GOT
  if [ "$3" != "$2" ]; then echo "FAIL: $1: got '$3', want '$2'"; fail=1; fi
}
white=255,255,255 grey=128,128,128 face=192,192,192
# Default 32x32 looks at x = 4 (up), 40 (down), 76 (disabled): raised bevel
# and the picture centred; pressed moves it one pixel and turns black dark red;
# disabled leaves only the shape's shadow.
got=$("$Q" bmpbtn looks --pixel 4,4 --pixel 35,35 --pixel 19,19 --pixel 40,4 --pixel 56,20 --pixel 51,15 \
  --pixel 88,16 --pixel 84,12 --snapshot "$dir/looks.png" 2>&1)
expect "looks" "4,4 $white
35,35 $grey
19,19 0,0,255
40,4 $grey
56,20 0,0,255
51,15 128,0,0
88,16 $grey
84,12 $face" "$got"
[ -s "$dir/looks.png" ] || { echo "FAIL: looks: no snapshot"; fail=1; }
# Three images in the source (up red, down green, disabled yellow), down and
# disabled drawn as they are.
got=$("$Q" bmpbtn looks --flags 0x170 --pixel 16,16 --pixel 53,17 --pixel 88,16 2>&1)
expect "three images" "16,16 255,0,0
53,17 0,160,0
88,16 255,255,0" "$got"

# The default script: hover, a click, then a press dragged out and released
# outside, then away.
got=$("$Q" bmpbtn press 2>&1)
expect "push button" "button 60 60 32 32
BBN_MOUSEENTER id=1
BBN_PRESSED id=1
BBN_RELEASED id=1
BN_CLICKED id=1
BBN_PRESSED id=1
BBN_RELEASED id=1
BBN_MOUSELEAVE id=1
checked 0" "$got"
# A check button: checked by the click, so the next press reports no press.
got=$("$Q" bmpbtn press --style 0x4000 2>&1)
expect "check button" "button 60 60 32 32
BBN_MOUSEENTER id=1
BBN_PRESSED id=1
BN_CLICKED id=1
BBN_RELEASED id=1
BBN_MOUSELEAVE id=1
checked 1" "$got"
# Click only: nothing but the click.
got=$("$Q" bmpbtn press --style 0x0800 2>&1)
expect "click only" "button 60 60 32 32
BN_CLICKED id=1
checked 0" "$got"
# Repeat without a first delay: the first tick comes with the press.
printf 'move 76 76\nwait 20\ndown\nwait 50\nup\n' > "$dir/hold.txt"
got=$("$Q" bmpbtn press --repeat 0,1000,0 --input "$dir/hold.txt" 2>&1)
expect "repeat" "button 60 60 32 32
BBN_MOUSEENTER id=1
BBN_PRESSED id=1
BBN_REPEAT id=1
BBN_RELEASED id=1
BN_CLICKED id=1
checked 0" "$got"
# Space on the focused button.
printf 'keydown SPACE\nwait 20\nkeyup SPACE\n' > "$dir/space.txt"
got=$("$Q" bmpbtn press --input "$dir/space.txt" 2>&1)
expect "space" "button 60 60 32 32
BBN_RELEASED id=1
BN_CLICKED id=1
checked 0" "$got"

# Bad input.
"$Q" bmpbtn looks --size 0 >/dev/null 2>&1 && { echo "FAIL: size 0 accepted"; fail=1; }
"$Q" bmpbtn press --input "$dir/none.txt" >/dev/null 2>&1 && { echo "FAIL: missing script accepted"; fail=1; }
printf 'bogus\n' > "$dir/bad.txt"
got=$("$Q" bmpbtn press --input "$dir/bad.txt" 2>&1 >/dev/null)
case "$got" in *"line 1"*) ;; *) echo "FAIL: bad script: '$got'"; fail=1 ;; esac
"$Q" bmpbtn spin >/dev/null 2>&1 && { echo "FAIL: unknown action accepted"; fail=1; }
exit $fail
