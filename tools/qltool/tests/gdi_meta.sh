#!/usr/bin/env bash
# qltool gdi wmf records the test card as a metafile; played back it gives the
# card's very pixels. gdi print writes a PDF; damaged metafiles are refused.
set -euo pipefail
qltool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HOME="$dir" XDG_CONFIG_HOME="$dir/cfg" XDG_CACHE_HOME="$dir/cache"
"$qltool" gdi card "$dir/card.png"
"$qltool" gdi wmf "$dir/card.wmf"
# A disk metafile: type 2, header of 9 words, version 3.0.
[ "$(od -An -tx1 -N6 "$dir/card.wmf" | tr -d ' \n')" = "020009000003" ]
"$qltool" gdi play "$dir/card.wmf" "$dir/played.png"
cmp "$dir/card.png" "$dir/played.png"
"$qltool" gdi play "$dir/card.wmf" "$dir/small.png" 100 50
dims=$(od -An -tx1 -j16 -N8 "$dir/small.png" | tr -d ' \n')
[ "$dims" = "0000006400000032" ]
"$qltool" gdi print "$dir/card.pdf"
head -c 9 "$dir/card.pdf" | grep -qx '%PDF-1.4'
tail -c 6 "$dir/card.pdf" | grep -qx '%%EOF'
grep -aq '/Count 1 >>' "$dir/card.pdf"
set +e
size=$(stat -c %s "$dir/card.wmf")
head -c $((size - 7)) "$dir/card.wmf" > "$dir/cut.wmf"
"$qltool" gdi play "$dir/cut.wmf" "$dir/cut.png"; rc=$?
[ $rc -eq 1 ] || { echo "cut metafile gave $rc"; exit 1; }
[ ! -e "$dir/cut.png" ] || { echo "a refused metafile drew"; exit 1; }
"$qltool" gdi play "$dir/card.wmf"; rc=$?
[ $rc -eq 2 ] || { echo "usage error gave $rc"; exit 1; }
"$qltool" gdi print "$dir/no/such/dir/card.pdf"; rc=$?
[ $rc -eq 1 ] || { echo "unwritable path gave $rc"; exit 1; }
exit 0
