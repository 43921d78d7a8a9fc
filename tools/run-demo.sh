#!/usr/bin/env bash
# Runs the most complete program of a build on a book: the store reads the
# book, checks it and lists what it holds; the window layer then shows a demo
# window on the headless display and saves it as a picture.
set -euo pipefail
build=$1; shift || true
top="$(cd "$(dirname "$0")/.." && pwd)"
book=${1:-"$build/books/demo.qln"}  # built from books/sample/demo.json
q="$build/bin/qltool"
echo "== book: $book"
"$q" book info "$book"
"$q" book check "$book"
"$q" book dump "$book"
out="$build/demo-window.png"
printf 'move 120 120\nwait 20\nclick 160 150\nwait 20\ntext "Quillon"\n' > "$build/demo-input.txt"
"$q" user demo --display headless --input "$build/demo-input.txt" --snapshot "$out" >/dev/null
echo "== a window of the window layer, drawn off-screen: $out"
