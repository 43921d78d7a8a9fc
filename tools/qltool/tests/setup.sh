# The set-up of qltool's shell tests that work in a scratch folder, sourced
# by each after its own `set` line: q, the qltool under test (the test's
# first argument); $tmp, a scratch folder that goes when the test ends and
# serves as the home, profile and cache folder; fail().
q=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp XDG_CONFIG_HOME=$tmp/cfg XDG_CACHE_HOME=$tmp/cache
fail() { echo "FAIL: $*"; exit 1; }
