#!/usr/bin/env bash
# qltool help: the WinHelp request of help contexts, and F1 keywords.
set -u
q=$1
tree="$(dirname "$0")/../../../gdimgr/resources/helptree.txt"
fail=0
check() {  # expected-output expected-status command...
  local want=$1 status=$2; shift 2
  local got rc
  got=$("$q" "$@" 2>/dev/null); rc=$?
  if [ "$got" != "$want" ] || [ "$rc" != "$status" ]; then
    echo "FAIL: qltool $* -> '$got' (status $rc), wanted '$want' (status $status)"; fail=1
  fi
}
# The number the tree's text form gives a kind, context and dialog: its first matching line.
number() {
  awk -v k="$1" -v c="$2" -v d="$3" '{ sub(/#.*/, "") } NF == 4 &&
    ($1 == k || $1 == "*") && ($2 == c || $2 == "*") && ($3 == d || $3 == "*") { print $4; exit }' "$tree"
}
n717=$(number 2 1 717); n699=$(number 2 2 699); nOther=$(number 2 1 64000)
[ -n "$n717" ] && [ -n "$n699" ] && [ -n "$nOther" ] || { echo "FAIL: the tree's text form lacks its leaves"; exit 1; }
check "2:1:717 QL30.HLP HELP_CONTEXT $n717" 0 help 1:717
check "2:0:0 QL30.HLP HELP_INDEX 0" 0 help 0
check "2:1:64000 QL30.HLP HELP_CONTEXT $nOther" 0 help 1:64000
check "$(printf '2:2:699 QL30.HLP HELP_CONTEXT %s\n2:1:717 QL30.HLP HELP_CONTEXT %s' "$n699" "$n717")" 0 help 2:699 2:1:717
check "2:77:1 no request" 1 help 77:1
check "5:1:717 no request" 1 help 5:1:717
check '' 2 help 1:2:3:4
check '' 2 help one
check 'IS NOT IN' 0 help --keyword 'if a is not in b then' 6
check 'TO HANDLE' 0 help --keyword 'to handle buttonClick' 4
check 'put' 0 help --keyword 'put x into y' 1
check '' 0 help --keyword 'put x into y' 3
check '' 2 help --keyword 'put x'
# Without arguments `help` still lists the commands.
"$q" help | grep -q '^  help \[KIND:\]CONTEXT' || { echo "FAIL: qltool help does not list the commands"; fail=1; }
exit $fail
