#!/bin/bash
# qltool win: the Windows services routines called by name on the headless screen.
set -u
Q=$1
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export HOME=$T/home XDG_CONFIG_HOME=$T/home/cfg XDG_CACHE_HOME=$T/home/cache
mkdir -p "$HOME"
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
check "client from page" "96,48"       "$Q" win CLIENTFROMPAGE 0,0 1 1440,720
check "page from client" "720,360"     "$Q" win pagefromclient 0,0 2 96,48
check "bad rectangle"    "error -99"   "$Q" win CLIENTFROMPAGE 0,0 1 1,2,3
check "pixels"           "-66"         "$Q" win XPIXELSFROMUNITS -1000
check "hls"              "0,50,100"    "$Q" win RGBTOHLS 300 0 0
check "rgb"              "0,0,255"     "$Q" win HLSTORGB 240 50 100
check "set"              "1"           "$Q" win SETWININIVAR Sec a 1
check "set b"            "1"           "$Q" win SETWININIVAR Sec b 2
check "keys"             "a,b"         "$Q" win GETWININIVAR Sec ''
check "drive map safe"   "0"           "$Q" win SETINIVAR Drives D / QUILLON.INI
exit $fail
