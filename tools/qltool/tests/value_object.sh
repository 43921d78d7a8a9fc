#!/bin/bash
# qltool value object: texts of books, pages and backgrounds read against a book.
set -u
. "$(dirname "$0")/setup.sh"

"$q" view new "$tmp/t.qln" 4 2 >/dev/null || fail "new book"
out=$("$q" value object "$tmp/t.qln" --page 2 'page 3' 'this page' 'background id 1' 'PAGE ID 3 of Livre ""' \
  "Livre \"$tmp/t.qln\"")
echo "$out" | grep -q '^page 3 -> layer: page id 2 ' || fail "page 3: $out"
echo "$out" | grep -q '^this page -> layer: page id 1 ' || fail "this page: $out"
echo "$out" | grep -q '^background id 1 -> layer: background id 1 ' || fail "background: $out"
echo "$out" | grep -q '^PAGE ID 3 of Livre "" -> layer: page id 3 ' || fail "case: $out"
echo "$out" | grep -q '^Livre ".*" -> book: Livre "C:\\t.qln"' || fail "book: $out"
if "$q" value object "$tmp/t.qln" 'page 9' >"$tmp/out"; then fail "page 9 read"; fi
grep -q '^page 9 -> error 4 ' "$tmp/out" || fail "page 9: $(cat "$tmp/out")"
exit 0
