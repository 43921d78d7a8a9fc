#!/usr/bin/env bash
# Printing a three-page book from a click's script to the PDF printer, checked with
# poppler's tools as another program reads it: three pages of letter size,
# each showing its own page's square where the page puts it. Skipped
# without pdftoppm and pdfinfo.
command -v pdftoppm >/dev/null && command -v pdfinfo >/dev/null || { echo "SKIPPED: no pdftoppm/pdfinfo"; exit 0; }
. "$(dirname "$0")/shell_setup.sh"
mkdir -p "$XDG_CONFIG_HOME/quillon"
pdf="$tmp/out.pdf"
printf '[Printer]\r\nOutput=%s\r\n' "$pdf" >"$XDG_CONFIG_HOME/quillon/QUILLON.INI"

# Page n: a square of its colour, one inch further right on each page.
square() {  # n colour
  local l=$((720 + $1 * 1440))
  printf '{ "type": "Rectangle", "name": "S%d", "bounds": "%d,720,%d,1440", "rgbfill": "%s", "rgbstroke": "%s", "pattern": 254, "linestyle": 4 }' \
    "$1" "$l" $((l + 720)) "$2" "$2"
}
cat >"$tmp/book.json" <<JSON
{
  "size": "7200,4800",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [
    { "name": "One", "background": "Plain",
      "objects": [ $(square 0 "255,0,0"), { "type": "Rectangle", "name": "Print", "bounds": "5040,3600,6480,4320",
        "rgbfill": "255,255,0", "rgbstroke": "0,0,0", "pattern": 254, "linestyle": 4,
        "script": "to handle buttonClick\n  print 3 pages\nend" } ] },
    { "name": "Two", "background": "Plain", "objects": [ $(square 1 "0,160,0") ] },
    { "name": "Three", "background": "Plain", "objects": [ $(square 2 "0,0,255") ] }
  ]
}
JSON
"$qltool" book build "$tmp/book.json" "$tmp/book.qln" >/dev/null || fail "book build"
# Where the client lies on the screen, then a click on the yellow Print rectangle.
"$quillon" --display headless --snapshot "$tmp/first.png" "$tmp/book.qln" >"$tmp/out" 2>"$tmp/err" || fail "first run"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
[ -n "${cx:-}" ] || fail "no client origin"
[ ! -e "$pdf" ] || fail "a PDF was written before anything was printed"
printf 'click %d %d\nwait 200\n' $((cx + 5760 * 96 / 1440)) $((cy + 3960 * 96 / 1440)) >"$tmp/in.txt"
"$quillon" --display headless --input "$tmp/in.txt" "$tmp/book.qln" >"$tmp/out" 2>"$tmp/err" || fail "the reader failed"
[ -s "$pdf" ] || fail "no PDF was written"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" = 3 ] || fail "the PDF has '$pages' pages"
pdfinfo "$pdf" | grep -q '^Page size: *612 x 792 pts' || fail "the pages are not of letter size"
# 100 dpi: a twip is 100/1440 of a pixel.
pdftoppm -r 100 -png "$pdf" "$tmp/p" || fail "pdftoppm"
near() {  # RRGGBB RRGGBB: every channel within 3 (the rasteriser rounds)
  python3 -c "import sys; a,b=sys.argv[1],sys.argv[2]; sys.exit(0 if all(abs(int(a[i:i+2],16)-int(b[i:i+2],16))<=3 for i in (0,2,4)) else 1)" "$1" "$2"
}
colours=(FF0000 00A000 0000FF)
for n in 0 1 2; do
  png=$(ls "$tmp"/p-*$((n + 1)).png | head -1)
  x=$(( (1080 + n * 1440) * 100 / 1440 ))
  y=$(( 1080 * 100 / 1440 ))
  got=$(pixel "$png" "$x" "$y")
  near "$got" "${colours[$n]}" || fail "page $((n + 1)): $got at $x,$y, not ${colours[$n]}"
  for m in 0 1 2; do
    [ "$m" = "$n" ] && continue
    mx=$(( (1080 + m * 1440) * 100 / 1440 ))
    ! near "$(pixel "$png" "$mx" "$y")" "${colours[$m]}" || fail "page $((n + 1)) shows page $((m + 1))'s square"
  done
done
echo ok
