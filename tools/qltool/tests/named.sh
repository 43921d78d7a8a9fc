#!/usr/bin/env bash
# qltool named: values set, replaced, listed and deleted in a book, and kept
# across opening it again.
set -euo pipefail
. "$(dirname "$0")/setup.sh"

id=$("$q" named new "$tmp/n.qln" | awk '{print $2}')
[ -n "$id" ] || fail "no object made"
"$q" named set "$tmp/n.qln" "$id" Colour red
"$q" named set "$tmp/n.qln" "$id" COLOUR blue
"$q" named raw "$tmp/n.qln" "$id" :IMAGELIST 0102FF
long=$(head -c 2000 /dev/zero | tr '\0' 'x')
"$q" named set "$tmp/n.qln" "$id" Long "$long"
out=$("$q" named list "$tmp/n.qln" "$id")
grep -q "^table 0x[0-9A-F]* capacity 4 count 3$" <<<"$out" || fail "table line: $out"
grep -q "^0 near 'Colour' .* value 'blue'$" <<<"$out" || fail "replaced value keeps its first name: $out"
grep -q "^1 near ':IMAGELIST' .*size 3 raw 0102FF$" <<<"$out" || fail "raw entry: $out"
grep -q "^2 huge 'Long' .*size 2005 item [0-9]* tag 9 value 'x*'$" <<<"$out" || fail "huge entry: $out"
"$q" named del "$tmp/n.qln" "$id" colour
out=$("$q" named list "$tmp/n.qln" "$id")
grep -q "count 2$" <<<"$out" || fail "delete: $out"
grep -q "^0 near ':IMAGELIST'" <<<"$out" || fail "entries move down: $out"
"$q" book check "$tmp/n.qln" | grep -qx sound || fail "book not sound"
# A bad id and hex are refused.
if "$q" named list "$tmp/n.qln" nonsense 2>/dev/null; then fail "bad id accepted"; fi
if "$q" named raw "$tmp/n.qln" "$id" x 0Z 2>/dev/null; then fail "bad hex accepted"; fi
echo "named: ok"
