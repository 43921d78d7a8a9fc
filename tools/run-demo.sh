#!/usr/bin/env bash
# Starts the reader of a build on a book (the bundled sample book by default):
# in a window when a display is there, else on the headless display, where it
# shows the book's first page, saves the screen as a picture and quits.
#   run-demo.sh BUILD [BOOK] [--input SCRIPT]
set -euo pipefail
build=$1; shift || true
book="$build/books/demo.qln"  # built from books/sample/demo.json
if [ $# -gt 0 ] && [ "${1:0:2}" != "--" ]; then book=$1; shift; fi
[ -e "$book" ] && book=$(realpath "$book")
reader="$build/bin/quillon"
display=${QUILLON_DISPLAY:-}
if [ -z "$display" ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then display=sdl; else display=headless; fi
fi
echo "== $book"
if [ "$display" = sdl ]; then
  exec "$reader" --display sdl "$@" "$book"
fi
out="$build/quillon-screen.png"
"$reader" --display headless --snapshot "$out" "$@" "$book" >/dev/null
echo "== no display here: the reader ran headless; its screen is in $out"
