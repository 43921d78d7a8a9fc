#!/bin/bash
# qltool send: a message sent to a page runs the page's handler, or the book's when the page has none.
set -u
. "$(dirname "$0")/setup.sh"

printf 'to get twice x\n  return x * 2\nend\nto get where\n  return "page"\nend\n' >"$tmp/p.qt"
printf 'to get where\n  return "book"\nend\nto get both a, b\n  return a & "+" & b\nend\nto handle hello\nend\n' >"$tmp/k.qt"
"$q" compile --raw "$tmp/p.blk" "$tmp/p.qt" >/dev/null || fail "compile page script"
"$q" compile --raw "$tmp/k.blk" "$tmp/k.qt" >/dev/null || fail "compile book script"
"$q" view new "$tmp/b.qln" 3 >/dev/null || fail "new book"
"$q" script set "$tmp/b.qln" page:1 "$tmp/p.blk" "$tmp/p.qt" >/dev/null || fail "set page script"
"$q" script set "$tmp/b.qln" book "$tmp/k.blk" "$tmp/k.qt" >/dev/null || fail "set book script"

out=$("$q" send "$tmp/b.qln" page:1 twice --get 21) || fail "twice: $out"
[ "$out" = 'result 0x0800002a "42"' ] || fail "twice: $out"
out=$("$q" send "$tmp/b.qln" page:1 where --get) || fail "where: $out"
echo "$out" | grep -q '"page"$' || fail "where on the page: $out"
out=$("$q" send "$tmp/b.qln" book where --get) || fail "where: $out"
echo "$out" | grep -q '"book"$' || fail "where on the book: $out"
out=$("$q" send "$tmp/b.qln" page:1 both --get x 3) || fail "both: $out"
echo "$out" | grep -q '"x+3"$' || fail "passed up to the book: $out"
"$q" send "$tmp/b.qln" page:1 hello | grep -q '^result 0x04000001$' || fail "hello"
out=$("$q" send "$tmp/b.qln" page:1 nosuchmessage) && fail "an unhandled message succeeded: $out"
echo "$out" | grep -q '^error 4/8029' || fail "unhandled: $out"
exit 0
