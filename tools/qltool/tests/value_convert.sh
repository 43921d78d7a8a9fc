#!/bin/bash
# qltool value convert: a text (or a value made from it) checked or converted
# to a type code, over every group of codes: integers of each width and their
# range errors, words, longs, numbers, logicals, dates, times, points,
# rectangles, colours, keyword sets and constraints, in value and native form.
set -u
. "$(dirname "$0")/setup.sh"
failed=0
expect() {  # expect "ARGS" "OUTPUT"
  local out
  out=$(eval "\"$q\" value convert $1" 2>&1)
  if [ "$out" != "$2" ]; then
    echo "FAIL: value convert $1: got '$out', want '$2'"
    failed=1
  fi
}

# Integers held in a 16-bit native form, each with its range.
expect "34 -32768 --native"  "native 00 80"
expect "34 32767"            "32767 (integer)"
expect "34 40000"            "error 3 8142: Hors de la plage -32768 à 32767: 40000."
expect "34 abc"              "error 3 8144: Ce n'est pas un nombre: abc"
expect "35 65535 --native"   "native FF FF"
expect "35 -1 --native"      "error 3 8018: Hors de la plage 0 à 65535: -1."
expect "36 32767"            "32767 (integer)"
expect "36 32768"            "error 3 8143: Hors de la plage 0 à 32767: 32768."
expect "72 0"                "error 3 8153: Hors de la plage 1 à  65535: 0."
expect "72 65535 --native"   "native FF FF"
expect "75 9"                "9 (integer)"
expect "75 10"               "error 3 8310: Taille d'extrémité de trait non valide: 10."
# Words of the value kinds and longs.
expect "2 33554431"          "33554431 (integer)"
expect "2 33554432"          "error 3 8142: Hors de la plage -32768 à 32767: 33554432."
expect "11 99999999999"      "error 3 8140: Hors de la plage -2147483648 à 2147483647: 99999999999."
expect "37 -2147483648 --native" "native 00 00 00 80"
expect "37 2147483648"       "error 3 8140: Hors de la plage -2147483648 à 2147483647: 2147483648."
expect "39 0"                "error 3 8141: Hors de la plage 1 à 2147483647: 0."
expect "39 2147483647"       "2147483647 (long)"
expect "38 3000000000 --from 10"          "3000000000 (number)"
expect "38 3000000000 --from 10 --native" "native 00 5E D0 B2"
# Rounding rounds first, then checks the range.
expect "2 2.5 --from 10"     "3 (integer)"
expect "2 -2.5 --from 10"    "-2 (integer)"
expect "2 2.4 --from 10"     "2 (integer)"
expect "37 2147483647.3 --from 10" "2147483647 (long)"
expect "38 -0.7 --from 10"   "error 3 8215: Hors de la plage 0 à 4294967295: -0.7."
expect "35 -0.2 --from 10 --native" "native 00 00"
# Numbers: doubles, floats and the integral-or-real record.
expect "10 1.5 --native"     "native 00 00 00 00 00 00 F8 3F"
expect "10 abc"              "error 4 8144: Ce n'est pas un nombre: abc"
expect "93 1.5 --native"     "native 00 00 C0 3F"
expect "93 1e300 --from 10 --native" "error 3 0: Fausse alerte. Erreur interne sans conséquence."
expect "33 7 --native"       "native 01 00 07 00 00 00 00 00 00 00"
expect "33 2.5 --native"     "native 00 00 00 00 00 00 00 00 04 40"
expect "33 x"                "error 3 8144: Ce n'est pas un nombre: x"
# Logicals and other keyword sets.
expect "128 true"            "true (setkeyword 128:1)"
expect "128 on"              "true (setkeyword 128:1)"
expect "128 OFF --native"    "native 00 00"
expect "128 maybe"           "error 3 8136: Ce n'est pas une valeur logique (doit être true ou false): maybe."
expect "137 1.5"             "1.5 (setkeyword 137:1)"
expect "137 2.0"             "2 (setkeyword 137:2)"
expect "137 1.25"            "error 3 8221: Style d'interligne non valide: 1.25."
expect "143 44"              "44 (setkeyword 143:44)"
expect "143 45"              "error 3 8226: Type de curseur non valide: 45."
expect "134 2"               "5 (setkeyword 134:5)"
expect "134 dotted"          "dotted (setkeyword 134:3)"
expect "134 5"               "error 3 8220: Style de trait non valide: 5."
expect "135 200"             "error 3 8196: Ce n'est pas un motif valide: 200."
expect "136 RecordField"     "RecordField (setkeyword 136:22)"
expect "144 toolPalette"     "toolPalette (setkeyword 144:5)"
expect "1 it"                "it (keyword)"
expect "1 xyz"               "error 3 8017: Ce terme Quilltalk n'est pas valide: xyz."
# Dates and times by the client's settings.
expect "14 12/26/95"         "12/26/95 (date)"
expect "14 2/30/95"          "error 4 8050: Ce n'est pas une date: 2/30/95."
expect "15 '12:05:09 AM'"    "12:05:09 AM (time)"
# Points, rectangles, lists and colours.
expect "12 '10, 20'"         "10,20 (point)"
expect "12 10,20,30"         "error 3 8146: Liste de deux nombres non valide: 10,20,30."
expect "13 1,2,3,4 --native" "native 01 00 02 00 03 00 04 00"
expect "12 10,20 --from 16"  "10,20 (point)"
expect "16 5 --from 2"       "5 (list)"
expect "32 255,0,0 --native" "native FF 00 00 00"
expect "3 255,0,0 --from 32" "0,50,100 (hlscolor)"
expect "32 256,0,0"          "error 3 8027: Ce n'est pas une couleur valide: 256."
# Constraints: object types of set 136, cursors, pairs, points and strings.
expect "61 Field --from 136" "Field (setkeyword 136:10)"
expect "61 Book --from 136"  "error 3 8248: Impossible de dessiner cet objet: Book."
expect "63 Page --from 136"  "error 3 8043: Nombre de sommets incorrect pour cet objet."
expect "69 abc"              "error 3 8226: Type de curseur non valide: abc."
expect "69 7"                "7 (setkeyword 143:7)"
expect "74 1,2,3 --from 16"  "error 3 8310: Taille d'extrémité de trait non valide: 1,2,3."
expect "73 none,solidHead --from 16" "none,solidHead (list)"
expect "78 end"              "end (setkeyword 167:1)"
expect "67 'thickframe,sysmenu' --from 16" "thickframe,sysmenu (list)"
expect "81 C:"               "C: (string)"
expect "9 abc --native | cut -c1-6" "native"
expect "40 abc"              "error 3 8151: Ce n'est pas un objet: abc."

exit $failed
