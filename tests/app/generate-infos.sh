#!/usr/bin/env bash
# varmolt generate-infos: the options answer the two folder choosers; the special
# settings choose the purpose; the report goes to standard output.
# Usage: generate-infos.sh VARMOLT (run under tools/with-scratch-home.sh).
set -u
varmolt=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/generate-infos.XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
settings="$XDG_CONFIG_HOME/Preferences/Orvelstrande/Varmolt/Version 3"
mkdir -p "$settings" "$dir/source" "$dir/results"
purpose() { echo "<specialsettings><projection_info $1 /></specialsettings>" >"$settings/specialsettings.xml"; }

printf 'Bonne projection\nDescription\nA pseudoconic equal-area projection\n' >"$dir/source/0.txt"
printf 'Nobody\nDescription\nUnclaimed text\n' >"$dir/source/1.txt"

purpose 'for_web_and_dialog="yes"'
out=$("$varmolt" generate-infos --source "$dir/source" --results "$dir/results" 2>/dev/null) || fail "run: $out"
case $out in *"Read"*"Classifications: "*"UnusedInfoContent: Nobody"*) ;; *) fail "report: $out" ;; esac
grep -q '<p class="description">' "$dir/results/Bonne.html" || fail "no description on Bonne's page"
[ -s "$dir/results/sinusoidal.html" ] || fail "no page for sinusoidal"

out=$("$varmolt" generate-infos --source "$dir/missing" --results "$dir/results" 2>&1) && fail "a missing folder"
case $out in *"varmolt generate-infos: --source: there is no folder $dir/missing"*) ;; *) fail "no reason: $out" ;; esac
# Refused (2): a file, or an empty name, for a folder.
refused() {
  out=$("$varmolt" generate-infos "$@" 2>&1)
  [ $? -eq 2 ] || fail "$*: not refused: $out"
  case $out in *"$reason"*) ;; *) fail "$*: no reason: $out" ;; esac
}
reason="--source: $dir/source/0.txt is a file, not a folder" refused --source "$dir/source/0.txt" --results "$dir/results"
reason="--results: $dir/source/0.txt is a file, not a folder" refused --source "$dir/source" --results "$dir/source/0.txt"
reason="--source needs a folder name" refused --source "" --results "$dir/results"
reason="--results needs a folder name" refused --source "$dir/source" --results ""

purpose 'for_web_and_dialog="yes" for_manual="yes"'
out=$("$varmolt" generate-infos --source "$dir/source" --results "$dir/results" 2>&1) && fail "both purposes"
case $out in *"Cannot generate projection info for both manual and web/dialog simultaneously"*) ;;
  *) fail "no reason: $out" ;; esac
echo "generate-infos passed"
