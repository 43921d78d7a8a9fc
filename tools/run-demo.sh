#!/usr/bin/env bash
# Runs the most complete program of a build on a bundled book.
set -euo pipefail
build=$1; shift || true
"$build/bin/qltool" version
"$build/bin/qltool" --help
