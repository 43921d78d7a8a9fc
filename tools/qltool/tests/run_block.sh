#!/bin/bash
# qltool run-block: assemble a handler block, run it, print the result and the errors.
set -u
Q=$1
fail=0
check() {
  local want=$1; shift
  local got
  got=$("$Q" "$@" 2>&1)
  if [ "$got" != "$want" ]; then echo "FAIL: qltool $*: got '$got', want '$want'"; fail=1; fi
}
check "result 0x08000003 3" run-block -e 'handler h|ENTER 0|PUSHNB 3|NUMTOVAL|TYPECHK 2|RETD'
check "result 0x2400004e \"salut\"" run-block -e 'handler h|ENTER 0|NEWFRAME|PUSHLABEL s|CODESTR|LEAVEVAL|s:|.string "salut"'
check "$(printf 'error 2/116 at 0x0035 (DROP): Ce livre est endommagé, ou il y a une erreur interne.\nresult 0x04000001')" \
  run-block -e 'handler h|ENTER 0|DROP 300|RET'
check "$(printf 'error 1/0 at 0x0036 (JMP): \nresult 0x04000001')" run-block --steps 50 -e 'handler h|ENTER 0|NEWFRAME|t:|JMP t'
check "$(printf 'handler 0 h (kind 0), 37 bytes\n0000  ENTER 0x0\n0002  PUSHIW 0x5\n0005  RET\nresult 0x04000001')" \
  run-block --list -e 'handler h|ENTER 0|PUSHIW 5|RET'
# 2147483647 + 1 leaves the integers; the sum as a value.
check "result 0x2800004e \"2147483648\"" \
  run-block -e 'handler h|ENTER 0|NEWFRAME|DROP -10|PUSHND 2147483647|PUSHNB 1|PUSHSPADDR 20|CALLBIP 72|NUMTOVAL|LEAVEVAL'
check "$(printf 'error 4/8110 at 0x0040 (CALLBIP): Erreur: Divide by zero.\nresult 0x04000001')" \
  run-block -e 'handler h|ENTER 0|NEWFRAME|DROP -10|PUSHNB 1|PUSHNB 0|PUSHSPADDR 20|CALLBIP 66|NUMTOVAL|LEAVEVAL'
"$Q" run-block -e 'handler h|BOGUS' >/dev/null 2>&1 && { echo "FAIL: a bad text assembled"; fail=1; }
exit $fail
