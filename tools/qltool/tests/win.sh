#!/bin/bash
# qltool win: the Windows services routines called by name on the headless screen.
set -u
. "$(dirname "$0")/setup.sh"
fail=0
check() {
  local what=$1 want=$2
  shift 2
  local got
  got=$("$@" 2>&1)
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: expected [$want], got [$got]"
    fail=1
  fi
}
check "client from page" "96,48"       "$q" win CLIENTFROMPAGE 0,0 1 1440,720
check "page from client" "720,360"     "$q" win pagefromclient 0,0 2 96,48
check "bad rectangle"    "error -99"   "$q" win CLIENTFROMPAGE 0,0 1 1,2,3
check "pixels"           "-66"         "$q" win XPIXELSFROMUNITS -1000
check "hls"              "0,50,100"    "$q" win RGBTOHLS 300 0 0
check "rgb"              "0,0,255"     "$q" win HLSTORGB 240 50 100
check "set"              "1"           "$q" win SETWININIVAR Sec a 1
check "set b"            "1"           "$q" win SETWININIVAR Sec b 2
check "keys"             "a,b"         "$q" win GETWININIVAR Sec ''
check "drive map safe"   "0"           "$q" win SETINIVAR Drives D / QUILLON.INI
exit $fail
