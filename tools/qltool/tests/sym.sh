#!/usr/bin/env bash
# qltool symhash, sym and str against the utilities library's tables.
set -u
q=$1
fail=0
check() {  # expected-output expected-status command...
  local want=$1 status=$2; shift 2
  local got rc
  got=$("$q" "$@" 2>/dev/null); rc=$?
  if [ "$got" != "$want" ] || [ "$rc" != "$status" ]; then
    echo "FAIL: qltool $* -> '$got' (status $rc), wanted '$want' (status $status)"; fail=1
  fi
}
check 0x043B 0 symhash object
check 0x043B 0 symhash OBJECT
check 0x75BF 0 symhash 'Café'
check 0x75BF 0 symhash "$(printf 'CAF\xc9')"
check 22 0 sym number 3 recordfield
check 87 0 sym number 0 Search
check -1 0 sym number 8 tools
check 0 0 sym number 2 unbound
check Find 0 sym name 0 87
check char 0 sym name 1 90
check '' 1 sym name 0 41
# The index is the entry's place in the stored table; the name is what matters.
for t in keyF12x:keyF12 KEYF1:keyF1; do
  got=$("$q" sym prefix 4 "${t%%:*}")
  [[ "$got" =~ ^[0-9]+\ ${t##*:}$ ]] || { echo "FAIL: sym prefix 4 ${t%%:*} -> '$got'"; fail=1; }
done
check '' 1 sym prefix 4 ke
check '' 2 sym number 9 Idle
check 'QUILLON.INI' 0 str 5093
check 'Sauvegarder les dernières modifications dans: %s?' 0 str 7001
check 'Mémoire insuffisante. Fermez d'"'"'autres applications ou sauvegardez ce livre et réessayez.' 0 str 13
check 'startupSysColors' 0 str -g 10 201
check '' 1 str 2500
check '' 1 str 1937
check '' 2 str abc
exit $fail
