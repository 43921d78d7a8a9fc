#!/usr/bin/env bash
# DDE between two programs: a headless reader that listens (QUILLON_DDE=1)
# serves `qltool dde`: a request evaluates its item (reading the book), a
# poke reaches the page's RemoteSet handler with its data as it stands, an
# execute turns the page, a topic that is not the book finds no server, an
# advise loop is refused; the page shown at the end is the one the execute
# went to. The sockets live in a folder of this test alone.
. "$(dirname "$0")/shell_setup.sh"
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

cat >"$tmp/dde.json" <<'JSON'
{
  "size": "7200,4800",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [
    { "name": "One", "background": "Plain",
      "script": "to handle remoteSet what, data\n  system keep\n  put what & \"=\" & data into keep\nend\nto get kept\n  system keep\n  return keep\nend",
      "objects": [ { "type": "Field", "name": "Title", "bounds": "720,720,5760,1440", "text": "Hello" } ] },
    { "name": "Two", "background": "Plain",
      "objects": [
        { "type": "Rectangle", "name": "Green", "bounds": "360,360,6840,4440",
          "rgbfill": "0,255,0", "rgbstroke": "0,255,0", "pattern": 254, "linestyle": 4 } ] }
  ]
}
JSON
"$qltool" book build "$tmp/dde.json" "$tmp/dde.qln" >/dev/null || fail "book build"

# The reader stays up while its input script lasts: long enough for the
# requests below on a loaded machine under the sanitizers.
printf 'wait 10000\nmove 1 1\n' >"$tmp/in.txt"
QUILLON_DDE=1 "$quillon" --display headless --input "$tmp/in.txt" --snapshot "$tmp/end.png" "$tmp/dde.qln" \
  >"$tmp/out" 2>"$tmp/err" &
reader=$!
background+=("$reader")
for _ in $(seq 50); do
  [ -S "$XDG_RUNTIME_DIR/quillon-dde/$reader" ] && break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/quillon-dde/$reader" ] || fail "the reader does not listen"

got=$("$qltool" dde request Quillon dde '6 * 7') || fail "request 6 * 7"
[ "$got" = 42 ] || fail "request 6 * 7 gave '$got'"
got=$("$qltool" dde request Quillon dde.qln 'name of field 1') || fail "request the field's name"
[ "$got" = Title ] || fail "the field's name came as '$got'"
"$qltool" dde poke Quillon dde 'greeting' 'Bye "you"; go to next page' || fail "poke"
got=$("$qltool" dde request Quillon dde 'kept()') || fail "request after poke"
[ "$got" = 'greeting=Bye "you"; go to next page' ] || fail "the poked text came back as '$got'"
"$qltool" dde request Quillon otherbook 'x' 2>/dev/null && fail "a topic that is not the book was answered"
"$qltool" dde advise Quillon dde 'x' 2>/dev/null && fail "an advise loop was accepted"
"$qltool" dde execute Quillon System 'go to next page' || fail "execute"

wait "$reader"
rc=$?
background=()
[ "$rc" -eq 0 ] || fail "the reader ended with $rc"
read -r _ cx cy <<<"$(grep '^client ' "$tmp/out")"
[ -n "${cx:-}" ] || fail "no client origin"
[ "$(pixel "$tmp/end.png" $((cx + 200)) $((cy + 200)))" = 00FF00 ] || fail "the execute did not turn the page"
[ -z "$(ls -A "$XDG_RUNTIME_DIR/quillon-dde")" ] || fail "a socket was left behind"
echo ok
