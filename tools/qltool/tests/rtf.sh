#!/usr/bin/env bash
# qltool rtf import and export, checked against other programs: our RTF read
# by unrtf and pandoc holds the field's text, and LibreOffice takes its style
# sheet; RTF written by pandoc and by
# LibreOffice from a small document imports with its bold, italic and
# paragraphs; a picture in the text is shown by unrtf and LibreOffice and
# comes back with its pixels, and the PNG pictures pandoc and LibreOffice
# write come in; damaged files import what can be read. Each other
# program's check is skipped when the program is absent.
set -euo pipefail
. "$(dirname "$0")/setup.sh"
have() { command -v "$1" >/dev/null 2>&1; }

cat > "$tmp/desc.json" <<'EOF'
{ "pages": [ { "name": "One", "objects": [
  { "type": "Field", "name": "Notes", "bounds": "0,0,7000,3000",
    "rtf": "{\\rtf1{\\fonttbl{\\f0\\froman Times New Roman;}}\\f0\\fs28 Plain start, {\\b bold words} and {\\i italic ones}.\\par Caf\\'e9 \\{braces\\} second paragraph.}" },
  { "type": "Field", "name": "Empty", "bounds": "0,3000,7000,4000" } ] } ] }
EOF
"$q" book build "$tmp/desc.json" "$tmp/book.qln" || fail "the book does not build"

# Export: a document that reads back the same through our own import.
"$q" rtf export "$tmp/book.qln" Notes "$tmp/notes.rtf" || fail "export"
head -c 6 "$tmp/notes.rtf" | grep -q '^{\\rtf1' || fail "not an RTF document"
"$q" rtf import "$tmp/book.qln" Empty "$tmp/notes.rtf" | grep -q "imported 73 characters" || fail "import back"
"$q" field runs "$tmp/book.qln" > "$tmp/runs.txt"
[ "$(grep -c 'text "Plain start, bold words and italic ones.\\r\\nCaf' "$tmp/runs.txt")" -eq 2 ] ||
  fail "the imported copy differs: $(cat "$tmp/runs.txt")"
"$q" rtf export "$tmp/book.qln" 2 "$tmp/again.rtf" || fail "export by number"
cmp -s "$tmp/notes.rtf" "$tmp/again.rtf" || fail "export, import, export is not the same document"

# Other programs read our RTF.
if have unrtf; then
  unrtf --text "$tmp/notes.rtf" 2>/dev/null | tr -s ' \n' ' ' | grep -q "Plain start, bold words and italic ones" ||
    fail "unrtf does not read the text"
else
  echo "skip: unrtf is not installed"
fi
if have pandoc; then
  pandoc -f rtf -t plain "$tmp/notes.rtf" | tr '\n' ' ' | grep -q "Plain start, bold words and italic ones. *Café {braces} second" ||
    fail "pandoc does not read the text: $(pandoc -f rtf -t plain "$tmp/notes.rtf")"
  pandoc -f rtf -t markdown "$tmp/notes.rtf" | grep -q '\*\*bold words\*\*' || fail "pandoc does not see the bold"
else
  echo "skip: pandoc is not installed"
fi

# LibreOffice takes our style sheet: the paragraphs are in the default style
# and each run's text in its character style.
if have soffice; then
  soffice --headless --convert-to fodt --outdir "$tmp/los" "$tmp/notes.rtf" >/dev/null 2>&1 || fail "soffice cannot read our RTF"
  grep -q 'style:display-name="Times New Roman 14 Bold"' "$tmp/los/notes.fodt" || fail "soffice sees no character style"
  grep -q '<text:span text:style-name="Times_20_New_20_Roman_20_14_20_Bold">bold words' "$tmp/los/notes.fodt" ||
    fail "soffice does not put the bold words in their style"
  grep -q 'style:family="paragraph" style:parent-style-name="Arial_20_12"' "$tmp/los/notes.fodt" ||
    fail "soffice does not put the paragraphs in the default style"
fi

# RTF that other programs write imports with its bold, italic and paragraphs.
# `field runs` prints each run's start and style bits (bit 0 bold, 1 italic).
check_runs() {  # what, file
  "$q" rtf import "$tmp/book.qln" Empty "$2" >/dev/null || fail "$1: import"
  "$q" field runs "$tmp/book.qln" | awk '/^field/ {n++} n == 2' > "$tmp/r.txt"
  grep -q 'text "Bold words and italic ones.\\r\\nSecond paragraph.' "$tmp/r.txt" || fail "$1: text $(cat "$tmp/r.txt")"
  awk '$1 == "run" && $2 == 0 { b = $(NF-1) % 2 } $1 == "run" && $2 == 15 { i = int($(NF-1) / 2) % 2 }
       END { exit !(b == 1 && i == 1) }' "$tmp/r.txt" || fail "$1: bold and italic $(cat "$tmp/r.txt")"
}
printf '**Bold** words and *italic* ones.\n\nSecond paragraph.\n' > "$tmp/doc.md"
printf '<html><body><p><b>Bold</b> words and <i>italic</i> ones.</p><p>Second paragraph.</p></body></html>' \
  > "$tmp/doc.html"
if have pandoc; then
  pandoc -s -f markdown -t rtf "$tmp/doc.md" -o "$tmp/pandoc.rtf"
  check_runs pandoc "$tmp/pandoc.rtf"
fi
if have soffice; then
  soffice --headless --infilter="HTML (StarWriter)" --convert-to "rtf:Rich Text Format" --outdir "$tmp/lo" \
    "$tmp/doc.html" >/dev/null 2>&1 || fail "soffice cannot convert"
  check_runs LibreOffice "$tmp/lo/doc.rtf"
else
  echo "skip: soffice is not installed"
fi

# A picture in the text goes out as a metafile that other programs show, and
# comes back (from our RTF and through LibreOffice) with its pixels. pic.bmp:
# 6 x 4 pixels of 24 bits, red and blue squares.
{
  printf 'BM\206\000\000\000\000\000\000\000\066\000\000\000'
  printf '\050\000\000\000\006\000\000\000\004\000\000\000\001\000\030\000'
  printf '\000\000\000\000\120\000\000\000\023\013\000\000\023\013\000\000\000\000\000\000\000\000\000\000'
  for row in 0 1 0 1; do
    for x in 0 1 2 3 4 5; do
      if [ $(((x + row) % 2)) -eq 1 ]; then printf '\000\000\377'; else printf '\377\000\000'; fi
    done
    printf '\000\000'
  done
} > "$tmp/pic.bmp"
cat > "$tmp/pic.json" <<'EOF'
{ "pages": [ { "name": "One", "objects": [
  { "type": "Field", "name": "Shown", "bounds": "0,0,7000,3000", "text": "before after",
    "pictures": [ { "at": 7, "image": "pic.bmp" } ] },
  { "type": "Field", "name": "Empty", "bounds": "0,3000,7000,4000" } ] } ] }
EOF
same_pixels() { cmp -s <(tail -c 80 "$1") <(tail -c 80 "$tmp/pic.bmp"); }  # a 6 x 4 bitmap's pixels
picture_back() {  # what, book, rtf, bitmap: the second field holds the bitmap, with the pixels of pic.bmp
  "$q" rtf import "$2" Empty "$3" >/dev/null || fail "$1: import"
  "$q" field runs "$2" | awk '/^field/ {n++} n == 2' | grep -q "^  run 7 .* picture $4\$" ||
    fail "$1: the picture $("$q" field runs "$2")"
  "$q" rsrc export "$2" bitmap "$4" "$tmp/back.bmp" >/dev/null || fail "$1: the imported bitmap"
  same_pixels "$tmp/back.bmp" || fail "$1: the picture's pixels differ"
}
"$q" book build "$tmp/pic.json" "$tmp/pic.qln" >/dev/null || fail "the picture book does not build"
"$q" rtf export "$tmp/pic.qln" Shown "$tmp/pic.rtf" || fail "picture export"
grep -q '{\\pict \\wmetafile8 ' "$tmp/pic.rtf" || fail "no metafile picture written"
# In the same book the picture is the bitmap it names; in another, a new one.
picture_back "our picture" "$tmp/pic.qln" "$tmp/pic.rtf" 100
"$q" rsrc list "$tmp/pic.qln" | grep -q "^resources: 1$" || fail "our picture came in as a copy"
"$q" book build "$tmp/desc.json" "$tmp/other.qln" >/dev/null
picture_back "our picture in another book" "$tmp/other.qln" "$tmp/pic.rtf" 100
if have unrtf; then
  (cd "$tmp" && unrtf --html pic.rtf 2>/dev/null) | grep -q 'WMF type is MM_ANISOTROPIC' || fail "unrtf sees no picture"
fi
if have soffice; then
  soffice --headless --convert-to odt --outdir "$tmp/lo" "$tmp/pic.rtf" >/dev/null 2>&1 || fail "soffice cannot read the picture"
  soffice --headless --convert-to "rtf:Rich Text Format" --outdir "$tmp/lo2" "$tmp/lo/pic.odt" >/dev/null 2>&1 ||
    fail "soffice cannot write the picture"
  "$q" book build "$tmp/pic.json" "$tmp/pic2.qln" >/dev/null
  picture_back LibreOffice "$tmp/pic2.qln" "$tmp/lo2/pic.rtf" 101
fi

# A PNG image in RTF that other programs write (pandoc: \pngblip; LibreOffice:
# \shppict with a metafile beside it in \nonshppict) comes in as one bitmap of
# the image's size.
"$q" text png 600 300 "x" "$tmp/img.png" >/dev/null || fail "no PNG to give the others"
read -r w3 w2 w1 w0 h3 h2 h1 h0 < <(od -An -tu1 -j16 -N8 "$tmp/img.png")
size="$(((w3 << 24) | (w2 << 16) | (w1 << 8) | w0))x$(((h3 << 24) | (h2 << 16) | (h1 << 8) | h0))"
png_back() {  # what, rtf
  "$q" book build "$tmp/desc.json" "$tmp/png.qln" >/dev/null
  "$q" rtf import "$tmp/png.qln" Empty "$2" >/dev/null || fail "$1: import"
  [ "$("$q" field runs "$tmp/png.qln" | awk '/^field/ {n++} n == 2' | grep -c ' picture ')" -eq 1 ] ||
    fail "$1: not one picture $("$q" field runs "$tmp/png.qln")"
  "$q" rsrc list "$tmp/png.qln" | grep -q "^bitmap *100 .* $size 24 bpp" ||
    fail "$1: the picture is not $size: $("$q" rsrc list "$tmp/png.qln")"
}
if have pandoc; then
  (cd "$tmp" && printf 'Before ![](img.png) after.\n' > img.md && pandoc -s -f markdown -t rtf img.md -o img.rtf)
  grep -q '\\pngblip' "$tmp/img.rtf" || fail "pandoc wrote no PNG picture"
  png_back "pandoc's PNG" "$tmp/img.rtf"
fi
if have soffice; then
  printf '<html><body><p>Before <img src="img.png"> after.</p></body></html>' > "$tmp/img.html"
  soffice --headless --infilter="HTML (StarWriter)" --convert-to "rtf:Rich Text Format" --outdir "$tmp/lo3" \
    "$tmp/img.html" >/dev/null 2>&1 || fail "soffice cannot convert the image"
  grep -q 'nonshppict' "$tmp/lo3/img.rtf" || fail "LibreOffice wrote no picture in two forms"
  png_back "LibreOffice's PNG" "$tmp/lo3/img.rtf"
fi

# Damaged files: what can be read comes in, the program goes on.
printf '{\\rtf1 {\\b cut short' > "$tmp/cut.rtf"
"$q" rtf import "$tmp/book.qln" Empty "$tmp/cut.rtf" | grep -q "imported 9 characters" || fail "a cut file"
{ printf '{\\rtf1 '; head -c 10000 /dev/zero | tr '\0' '{'; printf 'deep'; } > "$tmp/deep.rtf"
"$q" rtf import "$tmp/book.qln" Empty "$tmp/deep.rtf" | grep -q "imported 4 characters" || fail "deep nesting"
set +e
"$q" rtf import "$tmp/book.qln" Nothing "$tmp/cut.rtf" 2>/dev/null
[ $? -eq 1 ] || fail "a missing field"
"$q" rtf import "$tmp/book.qln" >/dev/null 2>&1
[ $? -eq 2 ] || fail "usage"
set -e
echo ok
