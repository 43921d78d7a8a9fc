#!/usr/bin/env bash
# The reader's menu bar on the headless display: a menu opened with Alt and
# the arrows and a command chosen with Enter, the same by mnemonic letters,
# by the mouse, a shortcut key of an item, Escape choosing nothing, and a
# page script that takes MenuItemSelected itself (both names arrive, the
# command's default does not run), and one that renames an item and asks
# its state. The mark's colour tells the page shown:
# red page 1, green page 2, blue page 3, yellow and magenta the scripts' own
# answers.
# Needs `qltool book build`; without it the test is skipped.
. "$(dirname "$0")/shell_setup.sh"

book() {  # file, script of page one
  python3 - "$1" "$2" <<'PY'
import json, sys
mark = lambda n, rgb: {"type": "Button", "name": "Mark", "bounds": "480,480,2880,960", "caption": n, "rgbfill": rgb}
pages = [{"name": n, "background": "Plain", "objects": [mark(n, rgb)]}
         for n, rgb in (("1", "255,0,0"), ("2", "0,255,0"), ("3", "0,0,255"))]
if sys.argv[2]:
    pages[0]["script"] = sys.argv[2]
json.dump({"size": "7200,4800", "backgrounds": [{"name": "Plain", "objects": []}], "pages": pages},
          open(sys.argv[1], "w"))
PY
}
book "$tmp/plain.json" ""
book "$tmp/takes.json" 'to handle menuItemSelected c, n
  if n = "Next" and c = "Suivante" then
    set rgbfill of button "Mark" to "255,255,0"
  end if
end'
# A script renames the Page menu's Next item when the menu opens; choosing
# it still sends its own name, with the new caption's.
book "$tmp/renamed.json" 'to handle enterMenu c, n
  if n = "Page" then
    get setmenuitemname("Next" in menu "Page", "&Avancer")
  end if
end
to handle menuItemSelected c, n
  if n = "Next" and c = "Avancer" and menustate("Next") = "enabled,unchecked" then
    set rgbfill of button "Mark" to "255,0,255"
  end if
end'
for b in plain takes renamed; do
  "$qltool" book build "$tmp/$b.json" "$tmp/$b.qln" >/dev/null || fail "book build $b"
done

"$quillon" --display headless --snapshot "$tmp/first.png" "$tmp/plain.qln" >"$tmp/out" 2>"$tmp/err" ||
  fail "first run: $(cat "$tmp/err")"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
[ -n "${cx:-}" ] || fail "no client origin"
# The titles "Fichier", "Page", "?" stand on the bar just above the client;
# the Page menu opens under its title with its items 18 pixels apart.
tx=$((cx + 86)); ty=$((cy - 10))
ix=$((cx + 96)); iy=$((cy + 45))
mx=$((cx + 56)); my=$((cy + 39))


[ "$(pixel "$tmp/first.png" "$mx" "$my")" = FF0000 ] || fail "the first page is not shown"

# case | book | expected mark colour | input lines separated by ';'
cases=(
  "arrows|plain|00FF00|key ALT;key RIGHT;key RETURN;key DOWN;key DOWN;key RETURN"
  "mnemonics|plain|00FF00|key ALT;key P;key S"
  "mouse|plain|00FF00|click $tx $ty;wait 50;click $ix $iy"
  "shortcut|plain|0000FF|keydown CONTROL;key END;keyup CONTROL"
  "editing key passes on|plain|FF0000|key DELETE;keydown CONTROL;key C;keyup CONTROL"
  "escape|plain|FF0000|key ALT;key RIGHT;key RETURN;key DOWN;key DOWN;key ESCAPE;key ESCAPE"
  "script takes it|takes|FFFF00|key ALT;key RIGHT;key RETURN;key DOWN;key DOWN;key RETURN"
  "renamed by a script|renamed|FF00FF|key ALT;key RIGHT;key RETURN;key DOWN;key DOWN;key RETURN"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name b want input <<<"$c"
  tr ';' '\n' <<<"$input;wait 200" | sed 's/^/wait 30\n/' >"$tmp/in.txt"
  "$quillon" --display headless --input "$tmp/in.txt" --snapshot "$tmp/out.png" "$tmp/$b.qln" >/dev/null 2>"$tmp/err" ||
    fail "$name: $(cat "$tmp/err")"
  grep -q 'messagebox' "$tmp/err" && fail "$name: a message box: $(cat "$tmp/err")"
  got=$(pixel "$tmp/out.png" "$mx" "$my")
  [ "$got" = "$want" ] || fail "$name: the mark is $got, not $want"
done
echo "PASS"
