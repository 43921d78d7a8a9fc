#!/bin/bash
# qltool bookobj: book properties and page order through the book object.
set -u
. "$(dirname "$0")/setup.sh"

"$q" view new "$tmp/b.qln" 5 2 >/dev/null || fail "new book"
out=$("$q" bookobj "$tmp/b.qln" props)
echo "$out" | grep -q '^pagecount 5 ' || fail "pagecount: $out"
echo "$out" | grep -q '^hotwordcolor 255 ' || fail "hotword colour of a new book: $out"
"$q" bookobj "$tmp/b.qln" set saveonclose 2 || fail "set saveonclose"
"$q" bookobj "$tmp/b.qln" set text1 "A title" || fail "set text1"
out=$("$q" bookobj "$tmp/b.qln" props)
echo "$out" | grep -q '^saveonclose 2 ' || fail "saveonclose kept: $out"
echo "$out" | grep -q '^text1 "A title"$' || fail "text1 kept: $out"
if "$q" bookobj "$tmp/b.qln" set pagecount 3 2>/dev/null; then fail "pagecount set"; fi
"$q" bookobj "$tmp/b.qln" order | grep -q '^pages 0/0 1/0 2/1 3/1 4/2$' || fail "order"
"$q" bookobj "$tmp/b.qln" move 0 9 | grep -q '^pages 1/0 2/1 3/1 4/2 0/0$' || fail "move"
"$q" bookobj "$tmp/b.qln" order | grep -q '^pages 1/0 2/1 3/1 4/2 0/0$' || fail "move saved"
"$q" bookobj "$tmp/b.qln" delete 3 | grep -q '^deleted page 4 and its background$' || fail "delete"
"$q" bookobj "$tmp/b.qln" reverse | grep -q '^pages 0/0 3/1 2/1 1/0$' || fail "reverse"
"$q" bookobj "$tmp/b.qln" props | grep -q '^backgroundcount 2 ' || fail "background count"
"$q" view "$tmp/b.qln" last | grep -q 'idnumber 1 ' || fail "viewed after the changes"
# A password is kept as a one-way form only, and taken away by an empty line.
echo "s3cret" | "$q" bookobj "$tmp/b.qln" password | grep -q '^protected$' || fail "password"
out=$("$q" bookobj "$tmp/b.qln" props)
echo "$out" | grep -q '^text3 "QLP1\$' || fail "password form: $out"
if echo "$out" | grep -q s3cret; then fail "the password in clear: $out"; fi
if grep -q s3cret "$tmp/b.qln"; then fail "the password in clear in the file"; fi
echo "" | "$q" bookobj "$tmp/b.qln" password | grep -q '^not protected$' || fail "password removed"
"$q" bookobj "$tmp/b.qln" props | grep -q '^text3 ""$' || fail "no form left"
exit 0
