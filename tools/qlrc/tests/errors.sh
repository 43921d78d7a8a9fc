#!/bin/bash
# Bad resource scripts: each must fail with exit 1, the expected
# "file:line: message" on stderr, and no output files.
# usage: errors.sh QLRC
set -u
qlrc=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

# check NAME EXPECTED-STDERR SCRIPT-TEXT   (the script is written as main.qrc)
check() {
  local name=$1 want=$2 text=$3
  printf '%b' "$text" > main.qrc
  rm -f out.cpp out.d out.bin
  "$qlrc" --module T --depfile out.d --image out.bin -o out.cpp main.qrc 2> err.txt
  local rc=$?
  local got
  got=$(head -n 1 err.txt)
  if [[ $rc -ne 1 || "$got" != "$want" ]]; then
    echo "FAIL $name: exit $rc, stderr '$got', wanted '$want'"
    failures=$((failures + 1))
  fi
  if [[ -e out.cpp || -e out.d || -e out.bin ]]; then
    echo "FAIL $name: output written despite the error"
    failures=$((failures + 1))
  fi
}

printf 'ab' > data.bin
printf '#define TWICE 1\nSTRINGTABLE BEGIN 1 "x" END\n' > inc_ok.qrc
printf '\n\n1 RCDATA BEGIN BYTE 300 END\n' > inc_bad.qrc

check unterminated-string 'main.qrc:3: unterminated string' \
  'STRINGTABLE\nBEGIN\n  1, "no end\nEND\n'
check string-across-lines 'main.qrc:2: unterminated string' \
  '// comment\n1 RCDATA BEGIN "two\nlines" END\n'
check unknown-statement 'main.qrc:4: unknown statement '"'"'STRINGTABEL'"'"'' \
  '\n/* a\n comment */\nSTRINGTABEL BEGIN 1 "x" END\n'
check unknown-directive 'main.qrc:2: unknown directive #pragma' \
  '1 RCDATA BEGIN END\n#pragma once\n'
check missing-file 'main.qrc:2: cannot open file '"'"'nope.bin'"'"'' \
  '1 RCDATA FILE "data.bin"\n2 RCDATA FILE "nope.bin"\n'
check missing-bitmap 'main.qrc:1: cannot open file '"'"'nope.bmp'"'"'' \
  'pic BITMAP "nope.bmp"\n'
check missing-include 'main.qrc:2: cannot open included file '"'"'none.qrc'"'"'' \
  '\n#include "none.qrc"\n'
check bad-number 'main.qrc:2: bad number '"'"'12ab'"'"'' \
  'x RCDATA BEGIN\n  BYTE 1, 12ab\nEND\n'
check bad-hex 'main.qrc:1: bad number '"'"'0x'"'"'' \
  'STRINGTABLE BEGIN 0x "x" END\n'
check bad-hex-digit 'main.qrc:1: bad number '"'"'0x1G'"'"'' \
  '0x1G RCDATA BEGIN END\n'
check byte-range 'main.qrc:1: BYTE 256 is out of range -128..255' \
  'x RCDATA BEGIN BYTE 256 END\n'
check word-range 'main.qrc:1: WORD -32769 is out of range -32768..65535' \
  'x RCDATA BEGIN WORD -32769 END\n'
check id-range 'main.qrc:1: resource id 65536 is out of range 1..65535' \
  '65536 RCDATA BEGIN END\n'
check id-zero 'main.qrc:1: resource id 0 is out of range 1..65535' \
  '0 RCDATA BEGIN END\n'
check undefined-name 'main.qrc:1: '"'"'COUNT'"'"' is not a defined number' \
  'x RCDATA BEGIN WORD COUNT END\n'
check undefined-string-id 'main.qrc:2: '"'"'IDS_NONE'"'"' is not a defined number' \
  'STRINGTABLE BEGIN\n  IDS_NONE "x"\nEND\n'
check duplicate-string 'main.qrc:4: duplicate string id 5 (first given at main.qrc:2)' \
  'STRINGTABLE BEGIN\n  5 "a"\nEND\nSTRINGTABLE { 5 "b" }\n'
check duplicate-string-by-define 'main.qrc:3: duplicate string id 1 (first given at inc_ok.qrc:2)' \
  '#include "inc_ok.qrc"\n#define ONE 1\nSTRINGTABLE BEGIN ONE "y" END\n'
check duplicate-id 'main.qrc:2: duplicate resource 7 of type 10 (first given at main.qrc:1)' \
  '7 RCDATA BEGIN END\n7 10 FILE "data.bin"\n'
check duplicate-name 'main.qrc:2: duplicate resource LOGO of type KIND (first given at main.qrc:1)' \
  'logo kind BEGIN END\n"LOGO" "Kind" BEGIN END\n'
check error-in-include 'inc_bad.qrc:3: BYTE 300 is out of range -128..255' \
  '#include "inc_bad.qrc"\n'
check redefined 'main.qrc:2: A redefined with another value' \
  '#define A 1\n#define A 2\n'
check long-string 'main.qrc:1: string 1 is longer than 255 bytes' \
  "STRINGTABLE BEGIN 1 \"$(printf 'x%.0s' $(seq 256))\" END\n"
check no-cp1252 'main.qrc:1: character U+4E00 has no Windows-1252 form' \
  'STRINGTABLE BEGIN 1 "\xe4\xb8\x80" END\n'
check bad-utf8 'main.qrc:1: invalid UTF-8 in script' \
  'STRINGTABLE BEGIN 1 "\xe9t\xe9" END\n'
check bad-escape 'main.qrc:1: unknown escape \q' \
  'STRINGTABLE BEGIN 1 "a\\q" END\n'
check missing-end 'main.qrc:3: missing END of STRINGTABLE' \
  'STRINGTABLE\nBEGIN\n 1 "a"\n'
check unterminated-comment 'main.qrc:2: unterminated comment' \
  '1 RCDATA BEGIN END\n/* open\n\n'
check not-a-bitmap 'main.qrc:1: data.bin: not a bitmap file' \
  'pic BITMAP "data.bin"\n'
check not-an-icon 'main.qrc:1: data.bin: not an icon file' \
  'ico ICON "data.bin"\n'
check empty-menu 'main.qrc:1: empty MENU' \
  'main MENU BEGIN END\n'
check empty-popup 'main.qrc:3: empty POPUP' \
  'main MENU\nBEGIN\n POPUP "&File" BEGIN END\nEND\n'
check menu-junk 'main.qrc:2: expected MENUITEM, POPUP or END in a menu' \
  'main MENU BEGIN\n ITEM "x", 1\nEND\n'
check menu-item-id 'main.qrc:1: '"'"'IDM_NONE'"'"' is not a defined number' \
  'main MENU BEGIN MENUITEM "&Open", IDM_NONE END\n'
check menu-option 'main.qrc:1: expected a menu item option after '"'"','"'"'' \
  'main MENU BEGIN MENUITEM "&Open", 1, BOLD END\n'
check menu-unclosed 'main.qrc:2: missing END of POPUP' \
  'main MENU BEGIN POPUP "&File" BEGIN\n MENUITEM "&Open", 1\n'
check accel-empty 'main.qrc:1: empty ACCELERATORS' \
  'keys ACCELERATORS BEGIN END\n'
check accel-key 'main.qrc:2: an accelerator key is one character or '"'"'^'"'"' and a letter' \
  'keys ACCELERATORS BEGIN\n "ab", 1\nEND\n'
check accel-caret 'main.qrc:1: '"'"'^'"'"' must be followed by a letter' \
  'keys ACCELERATORS BEGIN "^1", 1 END\n'
check accel-shift 'main.qrc:1: SHIFT and CONTROL need VIRTKEY' \
  'keys ACCELERATORS BEGIN "a", 1, SHIFT END\n'
check accel-both 'main.qrc:1: an accelerator cannot be both ASCII and VIRTKEY' \
  'keys ACCELERATORS BEGIN "a", 1, ASCII, VIRTKEY END\n'
check accel-option 'main.qrc:1: expected VIRTKEY, ASCII, NOINVERT, SHIFT, CONTROL or ALT' \
  'keys ACCELERATORS BEGIN VK_F1, 1, VIRTKEY, META END\n'
check accel-vk 'main.qrc:1: '"'"'VK_F25'"'"' is not a defined number' \
  'keys ACCELERATORS BEGIN VK_F25, 1, VIRTKEY END\n'
check accel-comma 'main.qrc:1: expected '"'"','"'"'' \
  'keys ACCELERATORS BEGIN "a" 1 END\n'
check dialog-control 'main.qrc:3: unknown dialog control '"'"'BUTTON'"'"'' \
  'd DIALOG 0, 0, 10, 10\nBEGIN\n  BUTTON "x", 1, 0, 0, 5, 5\nEND\n'
check dialog-style 'main.qrc:2: '"'"'WS_NOSUCH'"'"' is not a defined number' \
  'd DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | WS_NOSUCH\nBEGIN END\n'
check dialog-begin 'main.qrc:2: expected BEGIN after the dialog'"'"'s header' \
  'd DIALOG 0, 0, 10, 10\nCAPTION "x" LTEXT "a", 1, 0, 0, 1, 1\n'
check dialog-end 'main.qrc:2: missing END of DIALOG' \
  'd DIALOG 0, 0, 10, 10 BEGIN\n  LTEXT "a", 1, 0, 0, 1, 1\n'
check dialog-size 'main.qrc:1: width -5 is out of range 0..32767' \
  'd DIALOG 0, 0, -5, 10 BEGIN END\n'
check string-type 'main.qrc:1: strings are written in a STRINGTABLE' \
  '1 STRING BEGIN END\n'
check stray-end 'main.qrc:2: unexpected END' \
  '1 RCDATA BEGIN END\nEND\n'
check missing-type 'main.qrc:1: expected a resource type' \
  '100\n'

# A missing script and bad usage.
"$qlrc" --module T -o out.cpp absent.qrc 2> err.txt
if [[ $? -ne 1 || "$(cat err.txt)" != "absent.qrc:0: cannot open script" ]]; then
  echo "FAIL missing-script: $(cat err.txt)"; failures=$((failures + 1))
fi
"$qlrc" -o out.cpp main.qrc 2> /dev/null
if [[ $? -ne 2 ]]; then echo "FAIL usage without --module"; failures=$((failures + 1)); fi

if [[ $failures -ne 0 ]]; then
  echo "$failures failures"
  exit 1
fi
echo "all error cases pass"
