#!/usr/bin/env bash
# qltool gdi card writes a 640x480 PNG; bad usage and unwritable paths fail.
set -euo pipefail
qltool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$qltool" gdi card "$dir/card.png"
head -c 8 "$dir/card.png" | od -An -tx1 | tr -d ' \n' | grep -qx '89504e470d0a1a0a'
# IHDR width and height, big-endian at bytes 16-23.
dims=$(od -An -tx1 -j16 -N8 "$dir/card.png" | tr -d ' \n')
[ "$dims" = "00000280000001e0" ]
set +e
"$qltool" gdi card; rc=$?
[ $rc -eq 2 ] || { echo "usage error gave $rc"; exit 1; }
"$qltool" gdi card "$dir/no/such/dir/card.png"; rc=$?
[ $rc -eq 1 ] || { echo "unwritable path gave $rc"; exit 1; }
exit 0
