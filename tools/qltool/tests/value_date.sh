#!/bin/bash
# qltool value date|time: texts by the default and by configured [intl]
# settings of WIN.INI, formats given on the command line, and refused texts.
set -u
. "$(dirname "$0")/setup.sh"
failed=0
expect() {  # expect "ARGS" "OUTPUT"
  local out
  out=$(eval "\"$q\" value $1" 2>&1)
  if [ "$out" != "$2" ]; then
    echo "FAIL: value $1: got '$out', want '$2'"
    failed=1
  fi
}

# Default settings: month/day/two-digit year, a 12-hour clock.
expect "date 12/26/1995 --format m/d/y" "12/26/1995 (date 1995-12-26 00:00:00, seconds 819936000)"
expect "date 2/29/1996 --format m/d/y" "2/29/1996 (date 1996-02-29 00:00:00, seconds 825552000)"
expect "date 2/30/1995 --format m/d/y" "error 4 8050: Ce n'est pas une date: 2/30/1995."
expect "date 2/30/95" "error 4 8050: Ce n'est pas une date: 2/30/95."
expect "time '0:05:09'" "error 4 8049: Ce n'est pas une heure: 0:05:09."
expect "time '12:05:09 am'" "12:05:09 AM (time 00:05:09)"
expect "time '1:00:00 PM'" "1:00:00 PM (time 13:00:00)"
expect "time '13:00 PM' --format 'h:min AMPM'" "error 4 8049: Ce n'est pas une heure: 13:00 PM."
# The seconds of a date are exact past 2038.
expect "date 2147483648 --format seconds" "2147483648 (date 2038-01-19 03:14:08, seconds 2147483648)"
expect "date '2100-03-01 00:00:01' --format 'y-mm-dd hh24:min:sec'" \
       "2100-03-01 00:00:01 (date 2100-03-01 00:00:01, seconds 4107542401)"
expect "date 'March 5, 2024' --format 'M d, yyyy'" "March 5, 2024 (date 2024-03-05 00:00:00, seconds 1709596800)"

# Configured settings: day.month.year and a 24-hour clock.
mkdir -p "$XDG_CONFIG_HOME/quillon"
printf '[intl]\r\nsShortDate=dd.MM.yyyy\r\niTime=1\r\niTLZero=1\r\ns1159=\r\ns2359=\r\nsTime=.\r\n' \
  > "$XDG_CONFIG_HOME/quillon/WIN.INI"
expect "date 26.12.1995" "26.12.1995 (date 1995-12-26 00:00:00, seconds 819936000)"
expect "date 31.04.2024" "error 4 8050: Ce n'est pas une date: 31.04.2024."
expect "time 07.05.09" "07.05.09 (time 07:05:09)"
expect "time 7:05:09" "error 4 8049: Ce n'est pas une heure: 7:05:09."
exit $failed
