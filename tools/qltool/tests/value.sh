#!/bin/bash
# qltool value: number texts, saved bytes and loading them back, damaged bytes.
set -u
qltool="$1"
fail() { echo "FAIL: $*"; exit 1; }

expect() {  # expect "ARGS" "OUTPUT"
  local out
  out=$(eval "\"$qltool\" value $1")
  echo "$1 -> $out"
  [ "$out" = "$2" ] || fail "value $1: got '$out', want '$2'"
}

expect "number 1e20" "1.e+020 (number)"
expect "number 1e19" "10000000000000000000 (number)"
expect "number 0.05" "5.e-002 (number)"
expect "number -1234.5" "-1234.5 (number)"
expect "number ' \$ 12 '" "12 (integer)"
expect "number 12%" "12 (integer)"
expect "number 0x1F" "31 (integer)"
expect "number 12.000" "12 (integer)"
expect "number 33554430" "33554430 (integer)"
expect "number 33554431" "33554431 (long)"
expect "number 2147483647" "2147483647 (number)"
expect "number 1,000" "error 4 8144: Ce n'est pas un nombre: 1,000"
expect "number '\$12%'" "error 4 8144: Ce n'est pas un nombre: \$12%"

expect "save integer 5" "02 00 05 00 00 08"
expect "save string abc" "09 00 03 00 61 62 63 00"
expect "save codestring abc" "04 00 03 00 61 62 63 00"
expect "save number 1.5" "0A 00 00 00 00 00 00 00 F8 3F"
expect "save codenumber 1.5" "05 00 00 00 00 00 00 00 F8 3F"
expect "save long 100000000" "0B 00 00 E1 F5 05"
expect "save integer abc" "error 3 8142: Hors de la plage -32768 à 32767: abc."

expect "load 02 00 05 00 00 08" "5 (integer, saved as integer, 6 bytes)"
expect "load 0400030061626300" "abc (string, saved as codestring, 8 bytes)"
expect "load 0500000000000000F83F" "1.5 (number, saved as codenumber, 10 bytes)"
expect "load 020026000024" "error 2 116: Ce livre est endommagé, ou il y a une erreur interne."
expect "load 0900100061" "error 2 116: Ce livre est endommagé, ou il y a une erreur interne."
expect "load 1700" "error 2 116: Ce livre est endommagé, ou il y a une erreur interne."

"$qltool" value load 0G >/dev/null 2>&1; [ $? = 2 ] || fail "bad hex answers 2"
"$qltool" value frobnicate >/dev/null 2>&1; [ $? = 2 ] || fail "unknown subcommand answers 2"
"$qltool" value number abc >/dev/null; [ $? = 1 ] || fail "a failure answers 1"
echo PASS
