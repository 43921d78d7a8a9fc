#!/usr/bin/env bash
# qltool cdb: books made and opened through the book list.
set -euo pipefail
. "$(dirname "$0")/setup.sh"

"$q" cdb new "$tmp/one.qln" | grep -q 'kind 0x02000003' || fail "new book entry"
out=$("$q" cdb open "$tmp/one.qln" "$tmp/one.qln")
grep -q 'book 0xF0000014' <<<"$out" || fail "book object id: $out"
grep -q 'open 2 ' <<<"$out" || fail "two clients share one entry: $out"
grep -qx 'books in the list: 1' <<<"$out" || fail "one entry: $out"
grep -q 'file-status 0x0.0[89ABCDEF]' <<<"$out" || fail "bit 3 with two clients: $out"

# Refused files: a status, no crash.
printf 'not a book' > "$tmp/junk.qln"
if "$q" cdb open "$tmp/junk.qln" 2>"$tmp/err"; then fail "junk opened"; fi
grep -q 'status' "$tmp/err" || fail "no status for junk"
if "$q" cdb open "$tmp/missing.qln" 2>"$tmp/err"; then fail "missing opened"; fi
grep -q 'status 2$' "$tmp/err" || fail "missing file: $(cat "$tmp/err")"
python3 - "$tmp/one.qln" "$tmp/v1.qln" <<'P'
import sys, struct
b = bytearray(open(sys.argv[1], 'rb').read())
b[4:8] = struct.pack('<I', 0x02000001)
open(sys.argv[2], 'wb').write(b)
P
if "$q" cdb open "$tmp/v1.qln" 2>"$tmp/err"; then fail "version 1 opened"; fi
grep -q 'status 9$' "$tmp/err" || fail "version 1: $(cat "$tmp/err")"
echo ok
