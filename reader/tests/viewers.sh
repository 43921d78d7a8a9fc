#!/usr/bin/env bash
# Viewers on the headless display: a book whose viewer shows itself opens
# it as a second window showing its own page where its settings put it; a
# click in it runs that page's object script there; a script on the main
# page closes it. Needs `qltool book build`; skipped without it.
. "$(dirname "$0")/shell_setup.sh"

cat >"$tmp/v.json" <<'JSON'
{
  "size": "7200,4800",
  "viewers": [
    { "name": "Palette", "caption": "Outils", "defaultpage": "Tools", "autoshow": true,
      "defaultposition": "4320,1440", "defaultclientsize": "1440,1440" }
  ],
  "pages": [
    { "name": "Start",
      "objects": [
        { "type": "Rectangle", "name": "Closer", "bounds": "0,0,1440,1440",
          "rgbfill": "0,0,255", "rgbstroke": "0,0,255", "pattern": 254, "linestyle": 4,
          "script": "to handle buttonClick\n  close viewer \"Palette\"\nend" } ] },
    { "name": "Tools",
      "objects": [
        { "type": "Rectangle", "name": "Swatch", "bounds": "0,0,1440,1440",
          "rgbfill": "255,0,0", "rgbstroke": "255,0,0", "pattern": 254, "linestyle": 4,
          "script": "to handle buttonClick\n  set rgbfill of self to \"0,255,0\"\nend" } ] }
  ]
}
JSON
"$qltool" book build "$tmp/v.json" "$tmp/v.qln" >/dev/null || fail "book build"
before=$(md5sum <"$tmp/v.qln")

"$quillon" --display headless --snapshot "$tmp/open.png" "$tmp/v.qln" >"$tmp/out" 2>"$tmp/err" ||
  fail "first run: $(cat "$tmp/err")"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
read -r _ name vx vy <<<"$(grep '^viewer ' "$tmp/out")"
[ "${name:-}" = Palette ] || fail "no viewer shown: $(cat "$tmp/out")"
# The viewer shows page 2's red swatch, the main window page 1's blue one.
[ "$(pixel "$tmp/open.png" $((vx + 10)) $((vy + 10)))" = FF0000 ] || fail "the viewer does not show its page"
[ "$(pixel "$tmp/open.png" $((cx + 10)) $((cy + 10)))" = 0000FF ] || fail "the main window does not show page 1"
# It stands where its settings put it, over the main window's page.
[ "$vx" -ge 288 ] && [ "$vy" -ge 96 ] || fail "the viewer is at $vx,$vy"

# A click in the viewer turns its swatch green; the main page stays blue.
printf 'click %d %d\nwait 200\n' $((vx + 10)) $((vy + 10)) >"$tmp/in.txt"
"$quillon" --display headless --input "$tmp/in.txt" --snapshot "$tmp/click.png" "$tmp/v.qln" >/dev/null 2>"$tmp/err" ||
  fail "click run: $(cat "$tmp/err")"
[ "$(pixel "$tmp/click.png" $((vx + 10)) $((vy + 10)))" = 00FF00 ] || fail "the click did not reach the viewer's page"
[ "$(pixel "$tmp/click.png" $((cx + 10)) $((cy + 10)))" = 0000FF ] || fail "the main window's page changed"

# A click on the main page's rectangle closes the viewer: its page is gone from the screen.
printf 'click %d %d\nwait 200\n' $((cx + 10)) $((cy + 10)) >"$tmp/close.txt"
"$quillon" --display headless --input "$tmp/close.txt" --snapshot "$tmp/closed.png" "$tmp/v.qln" >/dev/null \
  2>"$tmp/err" || fail "close run: $(cat "$tmp/err")"
[ "$(pixel "$tmp/closed.png" $((vx + 10)) $((vy + 10)))" != FF0000 ] || fail "the viewer is still shown"
grep -q '^messagebox' "$tmp/err" && fail "a box was shown: $(cat "$tmp/err")"
[ "$(md5sum <"$tmp/v.qln")" = "$before" ] || fail "the book changed on disk"
echo ok
