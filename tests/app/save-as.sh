#!/usr/bin/env bash
# varmolt save-as: a document saved as a document keeps its content; saved as a
# database it is refused with the reason and a failure; an unreadable file, or one cut
# short, fails.
# Usage: save-as.sh VARMOLT (run under tools/with-scratch-home.sh).
set -u
varmolt=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/save-as.XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$varmolt" new-map "$dir/a.vrm3" >/dev/null 2>&1 || fail "new-map"
"$varmolt" save-as "$dir/a.vrm3" "$dir/b.vrm3" || fail "save-as a document"
[ -s "$dir/b.vrm3" ] || fail "nothing written"
"$varmolt" save-as "$dir/b.vrm3" "$dir/c.vrm3" || fail "the copy does not open"

out=$("$varmolt" save-as "$dir/a.vrm3" "$dir/d.vrm3db" 2>&1) && fail "a map alone saved as a database"
case $out in *"Invalid general reprojection database"*) ;; *) fail "no reason: $out" ;; esac
[ -e "$dir/d.vrm3db" ] && fail "a refused database was written"

head -c $(( $(stat -c %s "$dir/a.vrm3") / 2 )) "$dir/a.vrm3" >"$dir/cut"
out=$("$varmolt" save-as "$dir/cut" "$dir/e.vrm3" 2>&1) && fail "a file cut short opened"
case $out in *"The file ends early and may have been damaged."*) ;; *) fail "no reason: $out" ;; esac
rm "$dir/cut"

echo junk >"$dir/junk"
out=$("$varmolt" save-as "$dir/junk" "$dir/e.vrm3" 2>&1) && fail "junk opened"
case $out in *"Not a valid Varmolt document file"*) ;; *) fail "no reason: $out" ;; esac
[ "$(ls "$dir" | sort | tr '\n' ' ')" = "a.vrm3 b.vrm3 c.vrm3 junk " ] || fail "other files: $(ls "$dir")"
echo "save-as passed"
