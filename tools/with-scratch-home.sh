#!/usr/bin/env bash
# Runs a command with HOME, XDG folders and TMPDIR pointed at a fresh scratch folder.
# The build's share folder (VARMOLT_SHARE_DIR, else the share folder beside the
# program) goes first in XDG_DATA_DIRS: it holds the default world databases.
set -u
if [ -z "${VARMOLT_SHARE_DIR:-}" ] && [ -d "$(dirname -- "$1")/share" ]; then
  VARMOLT_SHARE_DIR=$(cd "$(dirname -- "$1")/share" && pwd)
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/varmolt-home.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/etc-xdg" "$scratch/share" "$scratch/tmp"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_CONFIG_DIRS="$scratch/etc-xdg" XDG_DATA_DIRS="${VARMOLT_SHARE_DIR:+$VARMOLT_SHARE_DIR:}$scratch/share" \
       TMPDIR="$scratch/tmp/"
"$@"
