#!/bin/bash
# Built-in functions and commands from qltool eval and exec, and the
# refusals of what a script may not reach: a file outside the drive map, a
# program through a shell, memory outside the blocks the system knows.
set -u
Q=$1
fail=0
expect() {  # expect WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] || { echo "FAIL: $1: expected [$2], got [$3]"; fail=1; }
}
d=$(mktemp -d)
export HOME=$d/home XDG_CONFIG_HOME=$d/cfg XDG_CACHE_HOME=$d/cache
mkdir -p "$HOME" "$XDG_CONFIG_HOME/quillon" "$d/c"
printf '[Drives]\nC=%s\n' "$d/c" > "$XDG_CONFIG_HOME/quillon/QUILLON.INI"
printf 'one\r\ntwo\r\n' > "$d/c/hello.txt"

expect "functions" '"4;ABC"' "$("$Q" eval -e 'sqrt(16) & ";" & uppercase("abc")' | sed 's/^result 0x[0-9a-f]* //')"
expect "finance" '"-88.8488"' "$("$Q" eval -e 'round(pmt(0.01, 12, 1000, 0, false), 4)' | sed 's/^result 0x[0-9a-f]* //')"
expect "a file of the drive map" "" "$("$Q" exec -e $'openfile "c:\\hello.txt"\nreadfile "c:\\hello.txt" for 3\nclosefile "c:\\hello.txt"')"
expect "a written file" "" "$("$Q" exec -e $'createfile "c:\\new.txt"\nwritefile "abc" to "c:\\new.txt"\nclosefile "c:\\new.txt"')"
expect "its bytes" "abc" "$(cat "$d/c/new.txt")"
out=$("$Q" exec -e 'openfile "/etc/passwd"') && { echo "FAIL: a host path opened"; fail=1; }
expect "outside the drive map" "error 4/8402: Ce chemin est en dehors des lecteurs accessibles aux scripts: /etc/passwd." "$out"
out=$("$Q" exec -e 'run "/bin/sh -c true"') && { echo "FAIL: a shell ran"; fail=1; }
expect "no shell" "error 4/8402: Ce chemin est en dehors des lecteurs accessibles aux scripts: /bin/sh." "$out"
out=$("$Q" eval -e 'pointerlong(0, "4096,4096")' | head -1)
expect "no memory outside known blocks" "error 4/8405: Cette adresse n'est pas dans un bloc connu de Quillon: 1000:1000." "$out"
out=$("$Q" eval -e 'copyobject(1, 2)' | head -1)
expect "named by its word" "error 4/8017: Ce terme Quilltalk n'est pas valide: copyobject." "$out"
rm -rf "$d"
exit $fail
