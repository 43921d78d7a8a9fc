#!/bin/bash
# qltool gobj: class rows, the class record image, property words and routes,
# a new record's bytes, and a sheet drawn with the cached pens and brushes.
set -u
Q=$1
fail=0
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export HOME=$t XDG_CONFIG_HOME=$t/cfg
check() {
  local want=$1; shift
  local got
  got=$("$Q" gobj "$@" 2>&1)
  if [ "$got" != "$want" ]; then echo "FAIL: qltool gobj $*: got '$got', want '$want'"; fail=1; fi
}
rows=$("$Q" gobj classes)
[ "$(printf '%s\n' "$rows" | wc -l)" = 32 ] || { echo "FAIL: 32 rows that are not empty"; fail=1; }
printf '%s\n' "$rows" | grep -q '^19 AngledLine  *size 54 line 34/35 fill -  *vertices 45/47 ref 37 fLineShape,fGraphic' \
  || { echo "FAIL: angled line row"; fail=1; }
printf '%s\n' "$rows" | grep -q '^21 PaintObject  *size 87 line 35/36 fill 38/39 vertices -  *ref 61' \
  || { echo "FAIL: paint object row"; fail=1; }
check "$(printf '26: empty row')" class 26
img=$("$Q" gobj class 19)
[ "$(printf '%s\n' "$img" | sed -n 1p)" = "19 AngledLine, at 1292 of the table area" ] || { echo "FAIL: class 19 place"; fail=1; }
[ "$(printf '%s\n' "$img" | sed -n 4p)" = "00 00 00 00 00 00 00 00 00 00 36 00 22 23 00 00 2D 2F 25 00" ] \
  || { echo "FAIL: class 19 size and offsets"; fail=1; }
[ "$("$Q" gobj props | grep -c '^0x4[0-9A-F]* [a-zA-Z]')" = 142 ] || { echo "FAIL: 142 script words"; fail=1; }
check 0x4175 word RGBFILL
check 0x418C word lineendstyle
"$Q" gobj word nosuchword >/dev/null 2>&1 && { echo "FAIL: unknown word"; fail=1; }
"$Q" gobj props 18 | grep -q '^0x418C' && { echo "FAIL: a pie has no line ends"; fail=1; }
"$Q" gobj props 17 | grep -q '^0x418C lineEndStyle  class$' || { echo "FAIL: an arc's line ends"; fail=1; }
"$Q" gobj props 14 | grep -q '^0x4034 vertices  line shape$' || { echo "FAIL: line shape vertices"; fail=1; }
rec=$("$Q" gobj record 19)
[ "$(printf '%s\n' "$rec" | tail -2)" = "$(printf 'owner 0014 flags 01\nvertices 2')" ] || { echo "FAIL: angled line record: $rec"; fail=1; }
[ "$("$Q" gobj record 15 | tail -1)" = "vertices 0" ] || { echo "FAIL: a new polygon has no vertices"; fail=1; }
"$Q" gobj record 9 >/dev/null || { echo "FAIL: button record"; fail=1; }
"$Q" gobj record 38 >/dev/null 2>&1 && { echo "FAIL: a viewer has no record of its own"; fail=1; }
# 260 rectangles share 129 brushes (253 is the stock hollow one) and one pen;
# nothing stays cached once they are gone. While printing nothing is shared.
out=$("$Q" gobj draw "$t/sheet.png")
want=$(printf 'records 260, refused 0, brushes cached 129, pens cached 1\nafter the records and the DC state went: brushes cached 0, pens cached 0')
[ "$out" = "$want" ] || { echo "FAIL: draw: $out"; fail=1; }
[ -s "$t/sheet.png" ] || { echo "FAIL: no sheet"; fail=1; }
out=$("$Q" gobj draw "$t/mono.png" --mono --print)
[ "$(printf '%s\n' "$out" | head -1)" = "records 260, refused 0, brushes cached 256, pens cached 260" ] \
  || { echo "FAIL: monochrome print sheet: $out"; fail=1; }
"$Q" gobj class 43 >/dev/null 2>&1; [ $? = 2 ] || { echo "FAIL: type 43 is bad usage"; fail=1; }
# Every shape class drawn with its creation defaults: a rectangle's corner is
# on it, an ellipse's is not, a polygon starts with five vertices, an arc's
# centre is off its curve.
out=$("$Q" gobj shapes "$t/shapes.png")
[ "$(printf '%s\n' "$out" | wc -l)" = 10 ] || { echo "FAIL: shapes: $out"; fail=1; }
for fact in "^Rectangle .* corner hit$" "^Ellipse .* centre hit corner miss$" "^Polygon .* points 5 " \
            "^Arc .* points 2 centre miss" "^Line .* points 2 centre hit corner hit$"; do
  printf '%s\n' "$out" | grep -q "$fact" || { echo "FAIL: shapes: no line like $fact"; fail=1; }
done
[ "$(python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); print('%dx%d' % struct.unpack('>II', d[16:24]))" "$t/shapes.png")" = 400x300 ] \
  || { echo "FAIL: shapes picture size"; fail=1; }
exit $fail
