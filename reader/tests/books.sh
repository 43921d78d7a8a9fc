#!/usr/bin/env bash
# The reader on the headless display: refused book files end the program
# with the store's text and leave the file as it was; a two-page book built
# from a description turns to its second page when the rectangle whose
# script goes to the next page is clicked, and a click elsewhere does not.
# The second part needs `qltool book build`; without it that part is skipped.
books_optional=1
. "$(dirname "$0")/shell_setup.sh"

# Refused files: a missing one, bytes that are no book, an empty file.
head -c 4000 /dev/zero | tr '\0' 'Z' >"$tmp/garbage.qln"
: >"$tmp/empty.qln"
for f in "$tmp/missing.qln" "$tmp/garbage.qln" "$tmp/empty.qln"; do
  before=$( [ -e "$f" ] && md5sum <"$f" || echo none)
  "$quillon" --display headless --snapshot "$tmp/s.png" "$f" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ "$rc" -ne 0 ] || fail "$f: exit status 0"
  grep -q '^messagebox ' "$tmp/err" || fail "$f: no message shown"
  after=$( [ -e "$f" ] && md5sum <"$f" || echo none)
  [ "$before" = "$after" ] || fail "$f: the file changed"
  [ ! -e "$tmp/s.png" ] || fail "$f: a snapshot was written"
done
grep -q 'Impossible de trouver le fichier' <("$quillon" --display headless "$tmp/missing.qln" 2>&1) ||
  fail "missing file: wrong text"
grep -q 'Le fichier demandé ne peut pas être chargé' <("$quillon" --display headless "$tmp/garbage.qln" 2>&1) ||
  fail "garbage file: not the store's text"

if ! hasBookBuild; then
  echo "SKIPPED: qltool book build is not available; refused files checked"
  exit 0
fi

cat >"$tmp/two.json" <<'JSON'
{
  "size": "7200,4800",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [
    { "name": "One", "background": "Plain",
      "objects": [
        { "type": "Rectangle", "name": "Go", "bounds": "1440,1440,2880,2880",
          "rgbfill": "255,0,0", "rgbstroke": "255,0,0", "pattern": 254, "linestyle": 4,
          "script": "to handle buttonClick\n  go to next page\nend" } ] },
    { "name": "Two", "background": "Plain",
      "objects": [
        { "type": "Rectangle", "name": "Green", "bounds": "360,360,6840,4440",
          "rgbfill": "0,255,0", "rgbstroke": "0,255,0", "pattern": 254, "linestyle": 4 } ] }
  ]
}
JSON
"$qltool" book build "$tmp/two.json" "$tmp/two.qln" >/dev/null || fail "book build"
before=$(md5sum <"$tmp/two.qln")

# Where the client lies on the screen: a run without input says it.
"$quillon" --display headless --snapshot "$tmp/first.png" "$tmp/two.qln" >"$tmp/out" 2>"$tmp/err" ||
  fail "first run: $(cat "$tmp/err")"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
[ -n "${cx:-}" ] || fail "no client origin"


# Page 1: the red rectangle at (96, 96)-(192, 192) of the client.
[ "$(pixel "$tmp/first.png" $((cx + 140)) $((cy + 140)))" = FF0000 ] || fail "page 1 does not show the red rectangle"

# A click elsewhere stays on page 1.
printf 'click %d %d\nwait 200\n' $((cx + 400)) $((cy + 250)) >"$tmp/miss.txt"
"$quillon" --display headless --input "$tmp/miss.txt" --snapshot "$tmp/miss.png" "$tmp/two.qln" >/dev/null 2>&1 ||
  fail "miss run"
[ "$(pixel "$tmp/miss.png" $((cx + 140)) $((cy + 140)))" = FF0000 ] || fail "a click beside the rectangle changed the page"

# A click on the rectangle goes to page 2: the large green rectangle.
printf 'click %d %d\nwait 200\n' $((cx + 140)) $((cy + 140)) >"$tmp/hit.txt"
"$quillon" --display headless --input "$tmp/hit.txt" --snapshot "$tmp/hit.png" "$tmp/two.qln" >/dev/null 2>"$tmp/err" ||
  fail "hit run: $(cat "$tmp/err")"
for p in "140 140" "30 30" "440 290"; do
  read -r x y <<<"$p"
  [ "$(pixel "$tmp/hit.png" $((cx + x)) $((cy + y)))" = 00FF00 ] || fail "page 2 not shown at $x,$y"
done
[ "$(md5sum <"$tmp/two.qln")" = "$before" ] || fail "the book changed on disk"
echo ok
