#!/bin/bash
# qltool render hit: the topmost object under a point of a page, from a book
# built from a description: page over background, the later object over the
# earlier, an ellipse's corner shows what lies under it, hidden objects are
# never hit, members are named with their group. Bad points and pages are
# refused.
set -u
Q=$1
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HOME="$dir" XDG_CONFIG_HOME="$dir/cfg"
expect() {   # expect WHAT WANT GOT
  if [ "$3" != "$2" ]; then echo "FAIL: $1: got '$3', want '$2'"; fail=1; fi
}
cat > "$dir/d.json" <<'JSON'
{
  "size": "7200,4800",
  "backgrounds": [
    { "name": "Plain", "fillcolor": "0,100,0",
      "objects": [ { "type": "Rectangle", "name": "Floor", "bounds": "0,3600,7200,4800" } ] }
  ],
  "pages": [
    { "name": "First", "background": "Plain",
      "objects": [
        { "type": "Rectangle", "name": "Box", "bounds": "720,720,2880,2160", "fillcolor": "0,50,100" },
        { "type": "Ellipse", "name": "Disc", "bounds": "2160,1440,3600,2880", "fillcolor": "240,50,100" },
        { "type": "Rectangle", "name": "Ghost", "bounds": "0,0,7200,600", "visible": "false" },
        { "type": "Group", "name": "Pair", "objects": [
          { "type": "Rectangle", "name": "Left", "bounds": "4320,720,5040,1440" },
          { "type": "Rectangle", "name": "Right", "bounds": "5760,720,6480,1440" } ] }
      ] },
    { "name": "Empty", "background": "Plain", "objects": [] }
  ]
}
JSON
"$Q" book build "$dir/d.json" "$dir/b.qln" >/dev/null || { echo "FAIL: no book"; exit 1; }
hit() { "$Q" render hit "$dir/b.qln" "$1" "$2" 2>&1; }
expect "box" 'page 1 at 1000,1000: Rectangle id 1 "Box" on the page' "$(hit 1 1000,1000)"
expect "disc over box" 'page 1 at 2500,2000: Ellipse id 2 "Disc" on the page' "$(hit 1 2500,2000)"
expect "disc's corner shows the box" 'page 1 at 2200,1460: Rectangle id 1 "Box" on the page' "$(hit 1 2200,1460)"
expect "disc's far corner" 'page 1 at 3500,2800: nothing' "$(hit 1 3500,2800)"
expect "hidden" 'page 1 at 300,300: nothing' "$(hit 1 300,300)"
expect "member" 'page 1 at 4500,1000: Rectangle id 5 "Left" on the page in Group id 4 "Pair"' "$(hit 1 4500,1000)"
expect "between members" 'page 1 at 5400,1000: nothing' "$(hit 1 5400,1000)"
expect "other member" 'page 1 at 6000,1000: Rectangle id 6 "Right" on the page in Group id 4 "Pair"' "$(hit 1 6000,1000)"
expect "background" 'page 1 at 1000,4000: Rectangle id 1 "Floor" on the background' "$(hit 1 1000,4000)"
expect "background under an empty page" 'page 2 at 1000,4000: Rectangle id 1 "Floor" on the background' "$(hit 2 1000,4000)"
expect "empty" 'page 2 at 1000,1000: nothing' "$(hit 2 1000,1000)"
"$Q" render hit "$dir/b.qln" 3 300,400 >/dev/null 2>&1
expect "missing page" "1" "$?"
for bad in "300" "300,x" "70000,1" ",1"; do
  "$Q" render hit "$dir/b.qln" 1 "$bad" >/dev/null 2>&1
  expect "point '$bad'" "2" "$?"
done
"$Q" render hit "$dir/b.qln" 0 1,1 >/dev/null 2>&1
expect "page 0" "2" "$?"
exit $fail
