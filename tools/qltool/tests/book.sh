#!/usr/bin/env bash
# qltool book, status and chunk: books made, inspected, checked and refused.
set -euo pipefail
. "$(dirname "$0")/setup.sh"

"$q" book new "$tmp/new.qln"
info=$("$q" book info "$tmp/new.qln")
grep -qx 'kind: 0x02000003' <<<"$info" || fail "kind of a new book: $info"
grep -qx 'segments: 0' <<<"$info" || fail "a new book has no segments"
"$q" book check "$tmp/new.qln" | grep -qx sound || fail "new book not sound"

made=$("$q" book demo "$tmp/demo.qln")
dump=$("$q" book dump "$tmp/demo.qln")
[ "$(grep '^item' <<<"$made")" = "$(grep '^item' <<<"$dump")" ] || fail "huge items differ after reading back"
[ "$(grep -c '^segment' <<<"$dump")" -eq 5 ] || fail "five segments expected"
"$q" book check "$tmp/demo.qln" | grep -qx sound || fail "demo book not sound"

"$q" book demo-exe "$tmp/demo.exe" >/dev/null
[ "$(head -c 2 "$tmp/demo.exe")" = "MZ" ] || fail "no executable"
grep -qx 'kind: 0x02000003' <<<"$("$q" book info "$tmp/demo.exe")" || fail "kind inside the executable"
[ "$(grep '^item' <<<"$("$q" book dump "$tmp/demo.exe")")" = "$(grep '^item' <<<"$made")" ] || fail "exe items"

# Damaged books answer with a status, never a crash.
head -c 1000 "$tmp/demo.qln" > "$tmp/cut.qln"
printf 'not a book at all' > "$tmp/junk.qln"
for f in cut junk; do
  set +e
  "$q" book check "$tmp/$f.qln" >"$tmp/out" 2>&1
  rc=$?
  set -e
  [ "$rc" -eq 1 ] || fail "$f: exit $rc"
  grep -q 'status' "$tmp/out" || fail "$f: no status"
done

[ "$("$q" status 13)" = "Mémoire insuffisante. Fermez d'autres applications ou sauvegardez ce livre et réessayez." ] ||
  fail "status 13"
[ "$("$q" status 0)" = "Fausse alerte. Erreur interne sans conséquence." ] || fail "status 0"
if "$q" status 1000 2>/dev/null; then fail "status 1000 accepted"; fi

chunk() { "$q" chunk "$@" | sed -n 's/^text: //p'; }
[ "$(chunk find item 2 'a,"b,c",d')" = '"b,c"' ] || fail "quoted item"
[ "$(chunk find item last 'a,b')" = 'b' ] || fail "last item"
[ "$("$q" chunk count item - 'a,,b,')" = 4 ] || fail "empty items count"
[ "$(chunk remove word 1 'one  two')" = 'two' ] || fail "remove first word"
[ "$("$q" chunk count line - 'a\r\nb\r\n')" = 2 ] || fail "lines ending in CR LF"
echo ok
