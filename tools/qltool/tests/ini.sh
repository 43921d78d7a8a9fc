#!/bin/bash
# qltool ini against a table of cases: case of sections and keys, defaults,
# listing, deletion, and files that keep their other lines.
set -u
. "$(dirname "$0")/setup.sh"
fail=0
check() {  # description, expected output, command...
  local what=$1 want=$2
  shift 2
  local got
  got=$("$@" 2>&1)
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: expected [$want], got [$got]"
    fail=1
  fi
}

F=$tmp/book.ini
printf '; kept comment\r\n[Quillon]\r\nstartupBook = C:\\BOOKS\\DEMO.QLN \r\nGammaFactor=12\r\n\r\n[Other]\r\nx=1\r\n' > "$F"

check "exact key"            'C:\BOOKS\DEMO.QLN' "$q" ini get "$F" Quillon startupBook none
check "case of section/key"  'C:\BOOKS\DEMO.QLN' "$q" ini get "$F" QUILLON STARTUPBOOK none
check "missing key"          'none'              "$q" ini get "$F" Quillon nothing none
check "missing section"      'none'              "$q" ini get "$F" Nowhere startupBook none
check "listing keys"         $'startupBook\nGammaFactor' "$q" ini get "$F" quillon - none
check "set existing"         ''                  "$q" ini set "$F" quillon gammafactor 15
check "value replaced"       '15'                "$q" ini get "$F" Quillon GammaFactor 0
check "set new section"      ''                  "$q" ini set "$F" New k v
check "new section read"     'v'                 "$q" ini get "$F" new K none
check "delete key"           ''                  "$q" ini set --delete "$F" Quillon startupBook
check "deleted key default"  'gone'              "$q" ini get "$F" Quillon startupBook gone
check "delete section"       ''                  "$q" ini set --delete "$F" other
check "deleted section"      'gone'              "$q" ini get "$F" Other x gone
want=$(printf '; kept comment\r\n[Quillon]\r\nGammaFactor=15\r\n\r\n[New]\r\nk=v\r\n')
check "file keeps its other lines" "$want" cat "$F"
check "refused value"        "1"                 bash -c "\"$q\" ini set \"$F\" A k \$'two\\nlines' 2>/dev/null; echo \$?"
check "bad usage"            "2"                 bash -c "\"$q\" ini get \"$F\" A 2>/dev/null; echo \$?"

# A bare name lives in the configuration folder.
check "bare name write"      ''                  "$q" ini set WIN.INI windows device 'PDF,writer,FILE:'
check "bare name file"       "$(printf '[windows]\r\ndevice=PDF,writer,FILE:\r\n')" cat "$XDG_CONFIG_HOME/quillon/WIN.INI"
check "bare name any case"   'PDF,writer,FILE:'  "$q" ini get win.ini Windows Device none
exit $fail
