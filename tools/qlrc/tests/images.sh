#!/bin/bash
# Good resource scripts: each is compiled to an image, which is then read
# back through the platform's resource routines (qltool res).
# usage: images.sh QLRC QLTOOL
set -u
qlrc=$1
qltool=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export XDG_CONFIG_HOME=$work/config HOME=$work/home
failures=0

fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# compile NAME SCRIPT-TEXT: writes NAME.qrc and compiles it to NAME.bin
compile() {
  printf '%b' "$2" > "$1.qrc"
  if ! "$qlrc" --module T --depfile "$1.d" --image "$1.bin" -o "$1.cpp" "$1.qrc" 2> "$1.err"; then
    fail "$1: qlrc failed: $(cat "$1.err")"
    return 1
  fi
}
# expect NAME WANTED COMMAND...: the command's standard output must be WANTED
expect() {
  local name=$1 want=$2
  shift 2
  local got
  got=$("$@" 2>&1)
  [[ "$got" == "$want" ]] || fail "$name: '$*' gave '$got', wanted '$want'"
}

printf 'abc' > three.bin
mkdir -p sub
printf '#define BASE 0x100\n' > sub/ids.qrc
printf '#include "ids.qrc"\nfrom_sub RCDATA FILE "../three.bin"\n' > sub/part.qrc

# --- data blocks: widths, signs, byte order, texts -------------------------------------
compile data 'x RCDATA BEGIN\n  BYTE 1, 0xFF, -1\n  WORD 0x1234, -2\n  DWORD 0x12345678\n  "ab" SZ "c"\nEND\n' &&
  expect data "01 ff ff 34 12 fe ff 78 56 34 12 61 62 63 00" "$qltool" res dump --image data.bin RCDATA X

# --- names, types, ids and the #n forms -------------------------------------------------
compile keys 'Mixed CustomType BEGIN BYTE 1 END\n"quoted name" 213 { BYTE 2 }\n"#77" "#262" BEGIN BYTE 3 END\n5 RCDATA { BYTE 4 }\n' &&
  expect keys-list $'10 5 1\n213 "QUOTED NAME" 1\n262 77 1\n"CUSTOMTYPE" "MIXED" 1' "$qltool" res list --image keys.bin &&
  expect keys-name "01" "$qltool" res dump --image keys.bin customtype mixed &&
  expect keys-id "03" "$qltool" res dump --image keys.bin 262 77

# --- constants, expressions, includes, files relative to their script -------------------
compile consts '#include "sub/part.qrc"\n#define NEXT (BASE + 1)\nSTRINGTABLE { BASE, "base" NEXT "next" BASE|0x10 "or" }\nNEXT RCDATA BEGIN WORD NEXT * 2 END\n' &&
  expect consts-base "base" "$qltool" res string --image consts.bin 256 &&
  expect consts-next "next" "$qltool" res string --image consts.bin 257 &&
  expect consts-or "or" "$qltool" res string --image consts.bin 272 &&
  expect consts-word "02 02" "$qltool" res dump --image consts.bin 10 257 &&
  expect consts-file "61 62 63" "$qltool" res dump --image consts.bin 10 FROM_SUB &&
  { grep -q "sub/ids.qrc" consts.d && grep -q "sub/part.qrc" consts.d && grep -q "three.bin" consts.d &&
    grep -q "consts.qrc" consts.d || fail "consts: depfile misses files: $(cat consts.d)"; }

# --- string bundles: 16 strings a block, length bytes, no terminators ---------------------
compile bundle 'STRINGTABLE\nBEGIN\n  17 "b"\n  31 "end"\n  16 "first"\nEND\n' &&
  expect bundle-list "6 2 25" "$qltool" res list --image bundle.bin &&
  expect bundle-bytes "05 66 69 72 73 74 01 62 00 00 00 00 00 00 00 00
00 00 00 00 00 03 65 6e 64" "$qltool" res dump --image bundle.bin 6 2

# --- escapes and Windows-1252 text ------------------------------------------------------------
compile text 'STRINGTABLE { 1 "\\x41\\t\\\\\\"" 2 "\xe2\x82\xac\xc3\xa9" }\n' &&
  expect text-escapes "00 04 41 09 5c 22 02 80 e9 00 00 00 00 00 00 00
00 00 00 00 00 00" "$qltool" res dump --image text.bin 6 1

# --- several scripts make one image -------------------------------------------------------------
printf 'STRINGTABLE { 1 "one" }\n' > a.qrc
printf 'STRINGTABLE { 2 "two" }\ny RCDATA { BYTE 9 }\n' > b.qrc
if "$qlrc" --module T --image ab.bin -o ab.cpp a.qrc b.qrc; then
  expect two-scripts-1 "one" "$qltool" res string --image ab.bin 1
  expect two-scripts-2 "two" "$qltool" res string --image ab.bin 2
  expect two-scripts-y "09" "$qltool" res dump --image ab.bin 10 Y
  grep -q 'PlatformRegisterModule("T", kImage' ab.cpp || fail "two-scripts: no registration in ab.cpp"
else
  fail "two-scripts: qlrc failed"
fi

# --- an empty module still makes a valid image ------------------------------------------------
compile empty '// nothing here\n' && expect empty-list "" "$qltool" res list --image empty.bin

# --- a damaged image is refused ---------------------------------------------------------------
head -c 30 data.bin > cut.bin
expect cut-image "qltool: cut.bin is not a valid resource image" "$qltool" res list --image cut.bin

if [[ $failures -ne 0 ]]; then
  echo "$failures failures"
  exit 1
fi
echo "all image cases pass"
