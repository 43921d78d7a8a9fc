#!/usr/bin/env bash
# Moving through a book on the headless display: a page number typed into
# the status bar, going back through the history and picking a page in the
# History dialog, a line typed into the command window, an item a script
# adds to a menu (its click arrives as a message), a page turned with a
# wipe (the screen at chosen frames), and the save question when a changed
# book is closed (Cancel loses nothing; the file is the old book or the new
# one). The mark's colour tells the page shown: red 1, green 2, blue 3.
# Needs `qltool book build`; without it the test is skipped.
. "$(dirname "$0")/shell_setup.sh"

python3 - "$tmp" <<'PY'
import json, sys
d = sys.argv[1]
def mark(n, rgb, script=""):
    m = {"type": "Button", "name": "Mark", "bounds": "480,480,2880,960", "caption": n, "rgbfill": rgb}
    if script:
        m["script"] = script
    return m
def book(name, pages):
    json.dump({"size": "7200,4800", "backgrounds": [{"name": "Plain", "objects": []}], "pages": pages},
              open(f"{d}/{name}.json", "w"))
three = [{"name": n, "background": "Plain", "objects": [mark(n, rgb)]}
         for n, rgb in (("1", "255,0,0"), ("2", "0,255,0"), ("3", "0,0,255"))]
book("plain", three)
menu = [dict(three[0], script="to handle Go\n  go to page 3\nend",
             objects=[mark("1", "255,0,0", "to handle buttonClick\n  add menuitem \"&Go\" to menu \"Page\"\nend")])] + three[1:]
book("menu", menu)
fx = [dict(three[0], objects=[mark("1", "255,0,0", "to handle buttonClick\n  transition \"wipe right fast\"\n  go to next page\nend")]),
      {"name": "2", "background": "Plain",
       "objects": [{"type": "Button", "name": "Big", "bounds": "0,0,7200,4800", "caption": "", "rgbfill": "0,255,0"}]}]
book("fx", fx)
change = [dict(three[0], objects=[mark("1", "255,0,0", "to handle buttonClick\n  set rgbfill of self to \"255,255,0\"\nend")])]
book("change", change)
PY
for b in plain menu fx change; do
  "$qltool" book build "$tmp/$b.json" "$tmp/$b.qln" >/dev/null || fail "book build $b"
done

"$quillon" --display headless --snapshot "$tmp/first.png" "$tmp/plain.qln" >"$tmp/out" 2>"$tmp/err" ||
  fail "first run: $(cat "$tmp/err")"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
[ -n "${cx:-}" ] || fail "no client origin"
mx=$((cx + 56)); my=$((cy + 39))

# Runs the reader on a book with input lines separated by ';'; extra
# arguments go to the reader.
run() {  # book input [args...]
  local b=$1 input=$2
  shift 2
  tr ';' '\n' <<<"$input;wait 100" | sed 's/^/wait 30\n/' >"$tmp/in.txt"
  "$quillon" --display headless --input "$tmp/in.txt" --snapshot "$tmp/out.png" "$@" "$tmp/$b.qln" >/dev/null \
    2>"$tmp/err" || fail "$b: $(cat "$tmp/err")"
}

# The status bar (Fichier, fifth item) shows "1 sur 3" at its right end;
# its page pane, clicked, takes a page number.
statusbar="key ALT;key RETURN;key DOWN;key DOWN;key DOWN;key DOWN;key RETURN"
px=$((cx + 433)); py=$((cy + 309))
# case | book | expected mark colour | input
cases=(
  "page number typed|plain|0000FF|$statusbar;click $px $py;text \"3\";key RETURN"
  "letters typed do nothing|plain|FF0000|$statusbar;click $px $py;text \"x\";key RETURN"
  "go back|plain|0000FF|key PAGEDOWN;key PAGEDOWN;key PAGEUP;key ALT;key P;key T"
  "history dialog|plain|00FF00|key PAGEDOWN;key PAGEDOWN;keydown CONTROL;key H;keyup CONTROL;select 4501 \"ce livre\t2\";press OK"
  "history cancelled|plain|0000FF|key PAGEDOWN;key PAGEDOWN;keydown CONTROL;key H;keyup CONTROL;select 4501 \"ce livre\t1\";press Annuler"
  "command window|plain|00FF00|keydown CONTROL;key M;keyup CONTROL;settext 101 \"go to page 2\";press 1"
  "back from a script|plain|0000FF|keydown CONTROL;key M;keyup CONTROL;settext 101 \"go to page 3\";press 1;settext 101 \"go to page 2\";press 1;settext 101 \"back\";press 1"
  "script menu item|menu|0000FF|click $mx $my;key ALT;key P;key G"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name b want input <<<"$c"
  run "$b" "$input"
  grep -q 'messagebox' "$tmp/err" && fail "$name: a message box: $(cat "$tmp/err")"
  got=$(pixel "$tmp/out.png" "$mx" "$my")
  [ "$got" = "$want" ] || fail "$name: the mark is $got, not $want"
done

# `show statusbar` typed into the command window shows the bar (button
# face where the page was white); `hide statusbar` takes it away.
bx=$((cx + 20)); by=$((cy + 310))
run plain "keydown CONTROL;key M;keyup CONTROL;settext 101 \"show statusbar\";press 1"
[ "$(pixel "$tmp/out.png" "$bx" "$by")" = C0C0C0 ] || fail "show statusbar: no bar"
run plain "keydown CONTROL;key M;keyup CONTROL;settext 101 \"show statusbar\";press 1;settext 101 \"hide statusbar\";press 1"
[ "$(pixel "$tmp/out.png" "$bx" "$by")" = FFFFFF ] || fail "hide statusbar: the bar stays"

# Going back with nothing to go back to says so.
run plain "key ALT;key P;key T;press OK"
grep -q "Il n'existe pas d'élément auquel retourner au moyen de GO BACK." "$tmp/err" || fail "go back: no refusal"

# A wipe from the left: early frames show the old page, a middle frame
# both, the end the new page alone.
run fx "click $mx $my" --fx-snapshot 1:"$tmp/f1.png" --fx-snapshot 8:"$tmp/f8.png"
left=$((cx + 20)); right=$((cx + 460)); low=$((cy + 250))
[ "$(pixel "$tmp/f1.png" "$right" "$low")" = FFFFFF ] || fail "wipe: frame 1 is not the old page"
[ "$(pixel "$tmp/f8.png" "$left" "$low")" = 00FF00 ] || fail "wipe: frame 8 shows no new page on the left"
[ "$(pixel "$tmp/f8.png" "$right" "$low")" = FFFFFF ] || fail "wipe: frame 8 shows no old page on the right"
[ "$(pixel "$tmp/out.png" "$right" "$low")" = 00FF00 ] || fail "wipe: the new page is not whole at the end"

# The save question when the changed book is closed (quit closes the main
# window): Cancel keeps the book open and the file as it was; No closes
# without saving; Yes saves.
cp "$tmp/change.qln" "$tmp/change.keep"
question="Sauvegarder les dernières modifications dans: change.qln?"
run change "click $mx $my;quit;press Cancel"
grep -q "$question" "$tmp/err" || fail "close: no save question"
cmp -s "$tmp/change.qln" "$tmp/change.keep" || fail "close, Cancel: the file changed"
[ "$(pixel "$tmp/out.png" "$mx" "$my")" = FFFF00 ] || fail "close, Cancel: the change is lost"
run change "click $mx $my;quit;press No"
cmp -s "$tmp/change.qln" "$tmp/change.keep" || fail "close, No: the file changed"
run change "click $mx $my;quit;press Yes"
cmp -s "$tmp/change.qln" "$tmp/change.keep" && fail "close, Yes: the file was not saved"
"$quillon" --display headless --snapshot "$tmp/saved.png" "$tmp/change.qln" >/dev/null 2>&1 || fail "saved book: not readable"
[ "$(pixel "$tmp/saved.png" "$mx" "$my")" = FFFF00 ] || fail "close, Yes: the saved book lacks the change"
echo "PASS"
