#!/usr/bin/env bash
# A click's script sets the print condition and sends PrintPages; the Print
# Pages dialog, answered from the input script, gets a header with the page
# number and a footer with the date, and prints. Checked with poppler's tools
# as another program reads the PDF: of the 40 pages only the 8 whose name
# meets the condition print, each sheet with ink in its header band (wider
# for the two-digit page numbers) and its footer band, and the page's square
# below the header. Skipped without pdftoppm and pdfinfo.
command -v pdftoppm >/dev/null && command -v pdfinfo >/dev/null || { echo "SKIPPED: no pdftoppm/pdfinfo"; exit 0; }
. "$(dirname "$0")/shell_setup.sh"
mkdir -p "$XDG_CONFIG_HOME/quillon"
pdf="$tmp/out.pdf"
printf '[Printer]\r\nOutput=%s\r\n' "$pdf" >"$XDG_CONFIG_HOME/quillon/QUILLON.INI"

# Page n is named "P<n> <city>", Nice every fifth page; each has a red square.
pages=""
cities=(Paris Lyon Nantes Lille Nice)
for n in $(seq 1 40); do
  [ -n "$pages" ] && pages="$pages,"
  button=""
  [ "$n" = 1 ] && button=', { "type": "Rectangle", "name": "Go", "bounds": "5040,3600,6480,4320",
      "rgbfill": "255,255,0", "rgbstroke": "0,0,0", "pattern": 254, "linestyle": 4,
      "script": "to handle buttonClick\n  set printerconditions to \"name of self contains \" & quote & \"Nice\" & quote\n  send PrintPages\nend" }'
  pages="$pages{ \"name\": \"P$n ${cities[$(((n - 1) % 5))]}\", \"background\": \"Plain\", \"objects\": [
    { \"type\": \"Rectangle\", \"name\": \"S\", \"bounds\": \"720,720,1440,1440\", \"rgbfill\": \"255,0,0\",
      \"rgbstroke\": \"255,0,0\", \"pattern\": 254, \"linestyle\": 4 } $button ] }"
done
printf '{ "size": "7200,4800", "backgrounds": [ { "name": "Plain", "objects": [] } ], "pages": [ %s ] }\n' "$pages" >"$tmp/book.json"
"$qltool" book build "$tmp/book.json" "$tmp/book.qln" >/dev/null || fail "book build"
"$quillon" --display headless --snapshot "$tmp/first.png" "$tmp/book.qln" >"$tmp/out" 2>"$tmp/err" || fail "first run"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
[ -n "${cx:-}" ] || fail "no client origin"
{
  printf 'click %d %d\nwait 200\n' $((cx + 5760 * 96 / 1440)) $((cy + 3960 * 96 / 1440))
  printf 'press 2621\npress 2104\npress Close\npress 2622\npress 2106\npress Close\npress Print\nwait 200\n'
} >"$tmp/in.txt"
"$quillon" --display headless --input "$tmp/in.txt" "$tmp/book.qln" >"$tmp/out" 2>"$tmp/err" || fail "the reader failed"
[ -s "$pdf" ] || fail "no PDF was written"
n=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[ "$n" = 8 ] || fail "the PDF has '$n' pages, not the 8 that meet the condition"
pdftoppm -r 100 "$pdf" "$tmp/p" || fail "pdftoppm"
# Facts of a PPM page: the rightmost dark column in the top 20 rows, in the
# bottom 20 rows, and whether a point is red.
facts() {
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
px = parts[4]
def at(x, y):
    i = (y * w + x) * 3
    return px[i:i + 3]
def right(y0, y1):
    r = -1
    for y in range(y0, y1):
        for x in range(w):
            if at(x, y)[0] < 128 and x > r:
                r = x
    return r
c = at(75, 110)
# Red within the rasteriser's rounding.
print(right(0, 20), right(h - 20, h), 'red' if c[0] > 0xF0 and c[1] < 0x10 and c[2] < 0x10 else '%02X%02X%02X' % tuple(c))
PY
}
first=$(ls "$tmp"/p-*.ppm | head -1)
last=$(ls "$tmp"/p-*.ppm | tail -1)
read -r head5 foot5 colour5 <<<"$(facts "$first")"
read -r head40 foot40 _ <<<"$(facts "$last")"
[ "$head5" -ge 0 ] || fail "no header on the first sheet"
[ "$foot5" -ge 0 ] || fail "no footer (the date) on the first sheet"
[ "$foot40" -ge 0 ] || fail "no footer on the last sheet"
[ "$head40" -gt "$head5" ] || fail "the header of page 40 ($head40) is not wider than page 5's ($head5)"
# The page sits below the header: its square (50..100 at 100 dpi, down
# by the header band) holds 75,110 only when it moved.
[ "$colour5" = red ] || fail "the square is at $colour5, not red, below the header"
echo ok
