#!/bin/bash
# qltool script: storing, listing, reading back, searching and dropping object scripts.
set -u
. "$(dirname "$0")/setup.sh"

# A compiled block of two handlers: "mouseUp" (kind 0, hash 0x1111) and "field" (kind 4, hash 0x2222).
python3 - "$tmp/block" <<'PY'
import struct, sys
hs = [(0, b"mouseUp", 0x1111), (4, b"field", 0x2222)]
base = 16 + 2 + 4 * len(hs)
idx, code = b"", b""
for kind, name, h in hs:
    idx += struct.pack("<HH", h, len(code))
    code += bytes([kind, 0, 0, 0, 0]) + struct.pack("<H", 32) + bytes(22) + b"\x11\x22\x33" + name + b"\0"
hdr = struct.pack("<HIHHHHH", 0x221, 0xFFFFFFFF, 16, base, 0, 0, 0) + struct.pack("<H", len(hs))
open(sys.argv[1], "wb").write(hdr + idx + code)
PY
printf 'on mouseUp\nend mouseUp' >"$tmp/text"
"$q" view new "$tmp/b.qln" 3 >/dev/null || fail "new book"
"$q" script set "$tmp/b.qln" bkgnd:1 "$tmp/block" "$tmp/text" | grep -q '^script word [1-9][0-9]* kind 0$' || fail "set"
out=$("$q" script list "$tmp/b.qln" bkgnd:1)
echo "$out" | grep -q 'text 22 bytes' || fail "list lengths: $out"
echo "$out" | grep -q '^  0: kind 0 hash 0x1111 mouseUp$' || fail "list handler: $out"
echo "$out" | grep -q '^  1: kind 4 hash 0x2222 field$' || fail "list handler: $out"
"$q" script get "$tmp/b.qln" bkgnd:1 "$tmp/out.block" "$tmp/out.text" || fail "get"
cmp -s "$tmp/block" "$tmp/out.block" || fail "block differs"
cmp -s "$tmp/text" "$tmp/out.text" || fail "text differs"
# Page 1 climbs to its background; the book answers nothing.
"$q" script find "$tmp/b.qln" page:1 mouseup 0x1111 | grep -q '^found in kind 4 ' || fail "find from page"
"$q" script find "$tmp/b.qln" book mouseUp 0x1111 | grep -q '^not found$' || fail "book has none"
"$q" script find "$tmp/b.qln" page:1 mouseUp 0x1234 | grep -q '^not found$' || fail "other hash"
"$q" script clear "$tmp/b.qln" bkgnd:1 | grep -q '^script word 0 kind 0$' || fail "clear"
"$q" script find "$tmp/b.qln" page:1 mouseUp 0x1111 | grep -q '^not found$' || fail "cleared script found"
if "$q" script list "$tmp/b.qln" page:9 2>/dev/null; then fail "page 9 listed"; fi
exit 0
