#!/bin/bash
# qltool value list, array and colour: scripted steps and their results.
set -u
qltool="$1"
fail() { echo "FAIL: $*"; exit 1; }
expect() {  # expect "ARGS" "OUTPUT"
  local out
  out=$(eval "\"$qltool\" value $1")
  [ "$out" = "$2" ] || fail "value $1: got '$out', want '$2'"
}
expect "list pushint 1 pushint 2 pushint 3 get 0 get 2 pop" $'list of 1: 1\nlist of 2: 2,1\nlist of 3: 3,2,1\nelement 0: 3 (integer)\nelement 2: 1 (integer)\npopped 3 (integer)'
expect "list push 'a,,b' get 1" $'list of 3: a,,b\nelement 1: <empty>'
expect "list pushpoint '10, 20' get 0" $'list of 2: 10,20\nelement 0: 10 (integer)'
expect "list split 5,-6,7 native 2" $'list of 3: 5,-6,7\nnative: 05 00 FA FF 07 00\nlist of 3: 5,-6,7'
expect "list get 0" "error 2 56: Ce nombre est en dehors des limites acceptées pour cette commande."
expect "list pop" "error 2 8098: Impossible d'extraire (pop) un élément d'une liste vide."
expect "array 2 4 3x5 set 2,3 hello get 2,3 get 0,1" $'array dense of values, type 2 size 4 dims 3x5\nset 2,3\nelement 2,3: hello (string)\nerror 2 8272: Tentative d\'accès à un élément en dehors des limites de la matrice.'
expect "array 2 4 10x300x300" "error 2 8312: La matrice ne correspond pas aux exigences de l'opération."
expect "array 2 4 1 set 1 7 save" $'array dense of values, type 2 size 4 dims 1\nset 1\n11 00 01 00 00 00 00 00 02 00 04 00 01 00 1A 00 00 00 1A 00 00 00 01 00 01 00 01 00 1A 00 00 00 1A 00 00 00 01 00 01 00 2A 00 00 00 09 00 01 00 37 00\nloaded back: array dense of values, type 2 size 4 dims 1'
expect "array sparse 34 2 0x0 set 3,900 -5 get 3,900 get 1,1 info" $'array sparse native, type 34 size 2 dims 0x0\nset 3,900\nelement 3,900: -5 (integer)\nelement 1,1: 0 (integer)\narray sparse native, type 34 size 2 dims 3x900'
expect "colour rgb 255,0,0" $'word 0x800000FF payload 0x0000FF\nrgb 255,0,0 -> 0x0000FF\nhls 0,50,100 -> 0x0000FF'
expect "colour hls 120,50,100" $'word 0x0C00FF00 payload 0x00FF00\nrgb 0,255,0 -> 0x00FF00\nhls 120,50,100 -> 0x00FF00'
expect "colour rgb 256,0,0" "error 3 8027: Ce n'est pas une couleur valide: 256."
echo "value list/array/colour: ok"
