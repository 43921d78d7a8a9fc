#!/bin/bash
# qltool display: the display bound to the store's view routines.
set -u
. "$(dirname "$0")/setup.sh"

"$q" view new "$tmp/b.qln" 3 2 >/dev/null || fail "new book"
out=$("$q" display "$tmp/b.qln" first clear damage:1,0,0,1440,720 sync next pos:2 model:0 bkgnd none)
echo "$out" | grep -q 'views 1: page .* size 9600x7200 pixels 640x480 uses 1' || fail "view: $out"
echo "$out" | grep -q 'images: model 2 state 2 slot0 640x480 slot1 640x480 background slot 1' || fail "two images: $out"
echo "$out" | sed -n '/^damage:/,/^sync:/p' | grep -q 'level 1: damaged damage 0,0,96,48$' || fail "rect damage: $out"
echo "$out" | sed -n '/^sync:/,/^next:/p' | grep -q 'redraw client [0-9]* area 0,0,96,48 direct 0' || fail "sync: $out"
# The next page shares the background: only the page level is drawn again.
echo "$out" | sed -n '/^next:/,/^pos:2:/p' | grep -q 'level 0: clean' || fail "next keeps level 0: $out"
echo "$out" | sed -n '/^pos:2:/,/^model:0:/p' | grep -q 'level 0: damaged .* whole' || fail "new background: $out"
echo "$out" | grep -q 'images: model 0 state 1 slot0 640x480 slot1 0x0 background slot 0' || fail "one image: $out"
echo "$out" | grep -q 'page \(0x[0-9A-F]*\) background \1 (alone)' || fail "background view: $out"
echo "$out" | sed -n '/^none:/,$p' | grep -q 'views 0: none' || fail "none: $out"
"$q" display "$tmp/b.qln" damage:7,0,0,1,1 2>/dev/null; [ $? -eq 2 ] || fail "bad level is usage"
echo ok
