#!/usr/bin/env bash
# qltool ole: the lists from a registration file, a bad line reported, and
# the three dialogs answered from scripts on the headless display.
set -euo pipefail
qltool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/cfg" XDG_CACHE_HOME="$tmp/home/cache"
mkdir -p "$HOME/sons" "$XDG_CONFIG_HOME/quillon"
printf '[Drives]\nC=%s\n' "$HOME" > "$XDG_CONFIG_HOME/quillon/QUILLON.INI"
printf 'x' > "$HOME/sons/bruit.wav"
printf 'y' > "$HOME/sons/autre.wav"
reg="$tmp/reg.dat"
cat > "$reg" <<'REG'
REGEDIT
HKEY_CLASSES_ROOT\.bmp = PBrush
HKEY_CLASSES_ROOT\.wav = SoundRec
HKEY_CLASSES_ROOT\PBrush = Image Paintbrush
HKEY_CLASSES_ROOT\PBrush\protocol\StdFileEditing\server = pbrush.exe
HKEY_CLASSES_ROOT\PBrush\protocol\StdFileEditing\verb\0 = &Modifier
HKEY_CLASSES_ROOT\txtfile = Document texte
HKEY_CLASSES_ROOT\SoundRec = Son
HKEY_CLASSES_ROOT\SoundRec\protocol\StdFileEditing\server = sndrec.exe
HKEY_CLASSES_ROOT\SoundRec\protocol\StdFileEditing\verb\0 = &Lire
HKEY_CLASSES_ROOT\SoundRec\protocol\StdFileEditing\verb\1 = &Modifier
HKEY_LOCAL_MACHINE\Software = x
REG
fail() { echo "$1: $out"; exit 1; }

# Lists: the servers in key order, verbs, the verb number, filters.
out=$("$qltool" ole classes --reg "$reg")
grep -qx 'reg line 12: a key must start with HKEY_CLASSES_ROOT\\' <<<"$out" || fail "bad line not reported"
[ "$(grep '^class' <<<"$out")" = $'class "Image Paintbrush"\nclass "Son"' ] || fail "classes"
out=$("$qltool" ole verbs Son --strip --separator --reg "$reg")
grep -qx 'verb "Lire,Modifier"' <<<"$out" || fail "verbs"
out=$("$qltool" ole findverb SoundRec jouer modif --substring --reg "$reg")
grep -qx 'verb 1' <<<"$out" || fail "findverb"
out=$("$qltool" ole filters .WAV --reg "$reg")
grep -qx 'index 3' <<<"$out" || fail "filter index"
grep -qx 'filter "Son (\*.wav)" "\*.wav"' <<<"$out" || fail "filters"
out=$("$qltool" ole menu SoundRec --reg "$reg")
grep -qx '  item 492 "&Modifier"' <<<"$out" || fail "verb menu"

# Insert Object: the list, Help reaching the owner, the choice.
printf 'select 2002 "Son"\npress 2003\npress OK\n' > "$tmp/insert.txt"
out=$("$qltool" ole insert --reg "$reg" --input "$tmp/insert.txt" --help 696)
grep -q '^log dialog "Insérer un objet OLE" open' <<<"$out" || fail "insert not logged"
grep -qx '    item 1 "Son"' <<<"$out" || fail "insert list"
grep -qx 'help 696' <<<"$out" || fail "insert help"
grep -qx 'class "Son"' <<<"$out" || fail "insert choice"
# Without a script the dialog is cancelled, not left waiting.
out=$("$qltool" ole insert --reg "$reg")
grep -qx 'result 0' <<<"$out" || fail "insert not cancelled"

# Paste Special: Paste Link for the object.
printf 'press 1006\n' > "$tmp/paste.txt"
link='SoundRec|C:\sons\bruit.wav|1 2|'
out=$("$qltool" ole paste --reg "$reg" --input "$tmp/paste.txt" --clip "OwnerLink=$link" --clip "ObjectLink=$link" \
  --clip Native=n --clip 8=d --format 'Native:Objet Son' --format '1:Texte' --format '8:DIB')
grep -qx '  static 1002 "bruit.wav 1 2"' <<<"$out" || fail "paste source"
grep -qx 'link 1' <<<"$out" || fail "paste link"
grep -q '    item 1 "DIB"' <<<"$out" || fail "paste list"

# Links: Change Link through the file dialog, then Update Now.
printf '%s\n' 'select 3002 "Son"' 'press 3007' 'settext 1152 "autre.wav"' 'press OK' 'press Yes' \
  'press 3005' 'press No' > "$tmp/links.txt"
out=$("$qltool" ole links --reg "$reg" --input "$tmp/links.txt" --link 'auto:link,Son,C:\sons\bruit.wav,1 2' \
  --link 'manual:link,Image Paintbrush,C:\img\photo.bmp,0 0 9 9' --link 'auto:link,Son,C:\sons\bruit.wav,3 4')
grep -qx 'result 1' <<<"$out" || fail "links result"
grep -qx 'link 0 flags 0x000A auto "link,Son,C:\\\\sons\\\\autre.wav,1 2"' <<<"$out" || fail "links change"
grep -qx 'link 2 flags 0x0002 auto "link,Son,C:\\\\sons\\\\autre.wav,3 4"' <<<"$out" || fail "links others"
echo ok
