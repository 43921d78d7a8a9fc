#!/usr/bin/env bash
# qltool book build and describe: the sample book from its description, a
# description printed and built again, and a bad description refused.
set -euo pipefail
. "$(dirname "$0")/setup.sh"
sample="$(cd "$(dirname "$0")/../../../books/sample" && pwd)"

"$q" book build "$sample/demo.json" "$tmp/demo.qln" || fail "the sample book does not build"
"$q" book check "$tmp/demo.qln" | grep -qx sound || fail "the sample book is not sound"

mkdir "$tmp/one" "$tmp/two"
"$q" book describe "$tmp/demo.qln" --files "$tmp/one" > "$tmp/one/demo.json" || fail "describe"
grep -q '"type": "PaintObject"' "$tmp/one/demo.json" || fail "the description lacks the paint object"
grep -q 'go to next page' "$tmp/one/demo.json" || fail "the description lacks the script"
"$q" book build "$tmp/one/demo.json" "$tmp/again.qln" || fail "the description does not build"
"$q" book describe "$tmp/again.qln" --files "$tmp/two" > "$tmp/two/demo.json" || fail "describe again"
diff "$tmp/one/demo.json" "$tmp/two/demo.json" || fail "the round trip changed the description"

# A bad description: one message with the path, exit status 1, no book.
printf '{"pages": [{"objects": [{"type": "Rectangle", "rgbfill": "1,2"}]}]}' > "$tmp/bad.json"
set +e
msg=$("$q" book build "$tmp/bad.json" "$tmp/bad.qln" 2>&1)
rc=$?
set -e
[ $rc -eq 1 ] || fail "a bad description exits with $rc"
[ "$msg" = "pages[0].objects[0].rgbfill: Ce n'est pas une couleur valide: 1,2." ] || fail "message: $msg"
[ ! -e "$tmp/bad.qln" ] || fail "a bad description wrote a book"
set +e
"$q" book build "$tmp/bad.json" >/dev/null 2>&1
[ $? -eq 2 ] || fail "usage"
set -e
echo ok
