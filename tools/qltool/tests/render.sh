#!/bin/bash
# qltool render page: a page drawn at the page's size in pixels, at the
# resolution and scale asked; bad page numbers and options are refused.
set -u
Q=$1
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HOME="$dir" XDG_CONFIG_HOME="$dir/cfg" XDG_CACHE_HOME="$dir/cache"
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
# Pixel facts of a page built from a description: the background's fill
# under everything, a filled rectangle's inside and edge, a hidden object
# that draws nothing (and is not listed), a drawdirect object over the page
# level, and the corner of its bounds showing what lies under it.
here=$(cd "$(dirname "$0")" && pwd)
cat > "$dir/d.json" <<'JSON'
{ "size": "2880,2160",
  "backgrounds": [ { "name": "B", "rgbfill": "0,0,255", "pattern": 254, "objects": [] } ],
  "pages": [ { "name": "P", "background": "B", "objects": [
    { "type": "Rectangle", "name": "Box", "bounds": "720,720,2160,1440",
      "rgbfill": "255,0,0", "rgbstroke": "0,0,0", "pattern": 254, "linestyle": 5 },
    { "type": "Rectangle", "name": "Hidden", "bounds": "900,900,1200,1200", "visible": false,
      "rgbfill": "0,255,0", "rgbstroke": "0,255,0", "pattern": 254, "linestyle": 4 },
    { "type": "Ellipse", "name": "Direct", "bounds": "1800,1200,2400,1800", "drawdirect": true,
      "rgbfill": "255,255,0", "rgbstroke": "255,255,0", "pattern": 254, "linestyle": 4 } ] } ] }
JSON
if "$Q" book build "$dir/d.json" "$dir/d.qln" >/dev/null 2>&1; then
  expect "described page" "page 1: 192x144 pixels, 2 objects in the draw list" \
    "$("$Q" render page "$dir/d.qln" 1 "$dir/d.png" 2>&1)"
  # The PNG's pixels, read back with the standard library.
  pixels() {
    python3 - "$dir/d.png" "$@" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
pos, idat, w, h, ctype = 8, b'', 0, 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR': w, h, _, ctype = struct.unpack('>IIBB', body[:10])
    if kind == b'IDAT': idat += body
    pos += 12 + n
bpp = 4 if ctype == 6 else 3
raw, rows, prev = zlib.decompress(idat), [], bytearray(w * bpp)
for y in range(h):
    f, line = raw[y * (w * bpp + 1)], bytearray(raw[y * (w * bpp + 1) + 1:(y + 1) * (w * bpp + 1)])
    for i in range(len(line)):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
out = []
for xy in sys.argv[2:]:
    x, y = map(int, xy.split(','))
    px = rows[y][x * bpp:x * bpp + 3]
    out.append('%d,%d,%d' % tuple(px))
print(' '.join(out))
PY
  }
  # Twips / 15: the box spans 48..144 by 48..96, the ellipse 120..160 by 80..120.
  expect "pixels" "0,0,255 255,0,0 0,0,0 255,0,0 255,255,0 0,0,255" \
    "$(pixels 10,10 100,70 48,70 66,66 140,100 158,118)"
else
  echo "FAIL: the description did not build"; fail=1
fi
exit $fail
