#!/usr/bin/env bash
# make run's main job: a real world map from the default world databases, written as
# RUN/World.vrm3, World.pdf, World.tif (300 dpi) and World.png (the window at zoom 1).
# Usage: tools/run-world-map.sh BUILD RUN, with BUILD a built release folder.
# A failing step stops it.
set -eu
build=$(cd "$1" && pwd)
mkdir -p "$2"
run=$(cd "$2" && pwd)
share="$build/share"
manifest="$share/Orvelstrande/default-databases.manifest"
if [ ! -f "$manifest" ]; then
  echo "make run: the default world databases were not made ($manifest is missing)" >&2
  exit 1
fi
# The map needs the shorelines and the world image; the manifest gives the reason
# for whatever was not made.
for needed in "Default/Coastlines.smsb" "Default/World image.jpg"; do
  if ! grep -q "^$needed	" "$manifest"; then
    echo "make run: $needed was not made:" >&2
    grep '^# ' "$manifest" | sed 's/^# /  /' >&2 || true
    exit 1
  fi
done

export XDG_DATA_DIRS="$share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
varmolt="$build/varmolt"
cd "$run"
rm -f World.vrm3
"$varmolt" new-map World.vrm3
# Lines that stand out on the dark world image, set as a user sets them: pale
# coastlines and lake shores, yellow borders, white city dots under the white names.
"$varmolt" line-styles World.vrm3 \
  --path "Coverage/Ocean/Coast" --definition-type Drawn --definition-color-well "0.85 0.93 1 1" \
  --definition-width 0.6 \
  --path "Coverage/Drainage/Lake" --definition-type Drawn --definition-color-well "0.55 0.8 1 1" \
  --definition-width 0.4 \
  --path "Coverage/Political boundary/International de facto" --definition-type Drawn \
  --definition-color-well "1 0.8 0.25 1" --definition-width 0.4 \
  --path "Coverage/City" --definition-type Drawn --definition-color-well "1 1 1 1" --definition-width 1.5
"$varmolt" size-to-content World.vrm3
"$varmolt" export World.vrm3 World.pdf
"$varmolt" export World.vrm3 World.tif --resolution 4.1666666666666667
"$varmolt" view World.vrm3 World.png
for written in World.pdf World.tif World.png; do echo "$run/$written"; done
