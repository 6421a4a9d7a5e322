#!/usr/bin/env bash
# varmolt app: fed "about:", "menu Cylindric" and "quit", it prints the build line and
# the cylindric projections (disabled without a document window) and exits 0; an
# unknown command fails.
# Usage: app-shell.sh VARMOLT (run under tools/with-scratch-home.sh).
set -u
varmolt=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/app-shell.XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'about:\nmenu Cylindric\nquit\nmenu Conic\n' >"$dir/commands"
"$varmolt" app --commands "$dir/commands" >"$dir/out" 2>"$dir/err" </dev/null || fail "exit status $?: $(cat "$dir/err")"
grep -q '^Varmolt Version ' "$dir/err" || fail "no build line: $(cat "$dir/err")"
grep -qx 'Cylindric' "$dir/out" || fail "no Cylindric menu: $(head -3 "$dir/out")"
grep -q '^    \[ \] (disabled) Mercator$' "$dir/out" || fail "no disabled Mercator: $(head -20 "$dir/out")"
grep -q 'Conic' "$dir/out" && fail "a line after quit ran"

printf 'menu Cylindric\n' | "$varmolt" app >"$dir/out" 2>/dev/null || fail "from standard input"
grep -q 'Mercator' "$dir/out" || fail "standard input not read"
echo 'noSuchAction:' | "$varmolt" app >/dev/null 2>"$dir/err" && fail "an unknown command succeeded"
grep -q 'unknown command noSuchAction:' "$dir/err" || fail "no reason: $(cat "$dir/err")"
echo "app-shell passed"
