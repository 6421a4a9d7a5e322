#!/usr/bin/env bash
# Runs a command with HOME, XDG folders and TMPDIR pointed at a fresh scratch folder.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/varmolt-home.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/etc-xdg" "$scratch/share" "$scratch/tmp"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_CONFIG_DIRS="$scratch/etc-xdg" XDG_DATA_DIRS="$scratch/share" TMPDIR="$scratch/tmp/"
"$@"
