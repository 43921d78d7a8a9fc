#!/usr/bin/env bash
# qltool rsrc: resources imported into a book, listed, exported and deleted.
set -euo pipefail
. "$(dirname "$0")/setup.sh"

python3 - "$tmp" <<'P'
import struct, sys
d = sys.argv[1]
# A 5 by 3 bitmap of 24 bits a pixel, all red.
row = b'\x00\x00\xff' * 5 + b'\x00'
bits = row * 3
hdr = struct.pack('<IiiHHIIiiII', 40, 5, 3, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
open(d + '/r.bmp', 'wb').write(b'BM' + struct.pack('<IHHI', 14 + 40 + len(bits), 0, 0, 54) + hdr + bits)
# A palette of two colours.
data = struct.pack('<HH', 0x300, 2) + bytes([1, 2, 3, 0, 4, 5, 6, 0])
open(d + '/p.pal', 'wb').write(b'RIFF' + struct.pack('<I', 4 + 8 + len(data)) + b'PAL data' + struct.pack('<I', len(data)) + data)
open(d + '/junk.bmp', 'wb').write(b'BM\x01\x02')
P

"$q" cdb new "$tmp/b.qln" >/dev/null
out=$("$q" rsrc import "$tmp/b.qln" bitmap "$tmp/r.bmp" "Red Square")
[[ $out == "bitmap 100" ]] || fail "import bitmap: $out"
out=$("$q" rsrc import "$tmp/b.qln" palette "$tmp/p.pal")
[[ $out == "palette 100" ]] || fail "import palette: $out"
out=$("$q" rsrc list "$tmp/b.qln")
grep -q '^bitmap *100 *"Red Square" .*5x3 24 bpp' <<<"$out" || fail "listing: $out"
grep -q '^palette *100 *- .*2 colours' <<<"$out" || fail "palette line: $out"
grep -qx 'resources: 2' <<<"$out" || fail "count: $out"
"$q" rsrc export "$tmp/b.qln" bitmap 100 "$tmp/out.bmp"
cmp -s "$tmp/r.bmp" "$tmp/out.bmp" || fail "exported bitmap differs"
"$q" rsrc export "$tmp/b.qln" palette 100 "$tmp/out.pal"
cmp -s "$tmp/p.pal" "$tmp/out.pal" || fail "exported palette differs"

# Refusals: a status, no crash, the book unchanged.
if "$q" rsrc import "$tmp/b.qln" bitmap "$tmp/junk.bmp" 2>"$tmp/err"; then fail "junk imported"; fi
grep -q 'status 157' "$tmp/err" || fail "junk: $(cat "$tmp/err")"
if "$q" rsrc export "$tmp/b.qln" icon 100 "$tmp/x.ico" 2>"$tmp/err"; then fail "no icons"; fi
grep -q 'status 54' "$tmp/err" || fail "no icon list: $(cat "$tmp/err")"
"$q" rsrc delete "$tmp/b.qln" bitmap 100
out=$("$q" rsrc list "$tmp/b.qln")
grep -qx 'resources: 1' <<<"$out" || fail "after delete: $out"

# A book in a folder that cannot be written: the save fails, nothing is
# reported as added and no work file stays behind.
mkdir "$tmp/ro"
"$q" cdb new "$tmp/ro/c.qln" >/dev/null
chmod 0555 "$tmp/ro"
if [[ $(id -u) != 0 ]]; then
  if out=$("$q" rsrc import "$tmp/ro/c.qln" bitmap "$tmp/r.bmp" 2>"$tmp/err"); then fail "saved into a read-only folder"; fi
  [[ -z $out ]] || fail "reported as added: $out"
  grep -q '^save: status' "$tmp/err" || fail "read-only: $(cat "$tmp/err")"
fi
chmod 0755 "$tmp/ro"
left=$(find "$tmp/cache" -name '~OBJ*.TMP' | wc -l)
[[ $left == 0 ]] || fail "$left work files left"
echo ok
