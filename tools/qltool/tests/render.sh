#!/bin/bash
# qltool render page: a page drawn at the page's size in pixels, at the
# resolution and scale asked; bad page numbers and options are refused.
set -u
Q=$1
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
expect() {   # expect WHAT WANT GOT
  if [ "$3" != "$2" ]; then echo "FAIL: $1: got '$3', want '$2'"; fail=1; fi
}
"$Q" cdb new "$dir/b.qln" >/dev/null || { echo "FAIL: no book"; exit 1; }
# Pages of 9600 by 7200 twips.
"$Q" bookobj "$dir/b.qln" set size $((7200 * 65536 + 9600)) >/dev/null || { echo "FAIL: no size"; exit 1; }
expect "default" "page 1: 640x480 pixels, 0 objects in the draw list" \
  "$("$Q" render page "$dir/b.qln" 1 "$dir/p.png" 2>&1)"
[ -s "$dir/p.png" ] || { echo "FAIL: no picture"; fail=1; }
expect "png size" "640x480" "$(python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); print('%dx%d' % struct.unpack('>II', d[16:24]))" "$dir/p.png")"
expect "ppi" "page 1: 1280x960 pixels, 0 objects in the draw list" \
  "$("$Q" render page "$dir/b.qln" 1 "$dir/p.png" --ppi 192 2>&1)"
expect "ppi and scale" "page 1: 320x240 pixels, 0 objects in the draw list" \
  "$("$Q" render page "$dir/b.qln" 1 "$dir/p.png" --scale 50 2>&1)"
"$Q" render page "$dir/b.qln" 2 "$dir/p2.png" >/dev/null 2>&1
expect "missing page" "1" "$?"
"$Q" render page "$dir/b.qln" 0 "$dir/p2.png" >/dev/null 2>&1
expect "page 0" "2" "$?"
"$Q" render page "$dir/b.qln" 1 "$dir/p2.png" --ppi 0 >/dev/null 2>&1
expect "ppi 0" "2" "$?"
"$Q" render frame "$dir/b.qln" >/dev/null 2>&1
expect "unknown subcommand" "2" "$?"
exit $fail
