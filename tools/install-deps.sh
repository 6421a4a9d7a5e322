#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev googletest
  libcairo2-dev libpodofo-dev libssl-dev liblua5.1-0-dev
  libboost-dev libboost-stacktrace-dev
  libsparsehash-dev libtiff-dev libjpeg62-turbo-dev libpng-dev
  libfreetype-dev libfontconfig-dev zlib1g-dev
  # The command line's parser (header-only); groff makes the user's manual.
  libcli11-dev groff
  fonts-urw-base35 fonts-dejavu-core
  libgeographiclib-dev geographiclib-tools proj-bin libproj-dev libshp-dev gdal-bin
  xplanet-images
  qpdf poppler-utils
  # A second reader of the PDF's text (its txtwrite device).
  ghostscript
  python3 gmt gmt-gshhg-low tzdata
  # The default city labels: the capitals and the largest cities.
  libgweather-4-common libgeonames0
  # lp, through which "varmolt print" hands its PDF to a printer.
  cups-client
  # The tests' independent readers and makers of image files.
  python3-psd-tools libtiff-tools libjpeg-turbo-progs imagemagick
  # Checkers of the generated projection information pages.
  tidy python3-html5lib
  # Reference values of the auxiliary latitudes (tools/rectifying-reference.py).
  python3-mpmath
)
# Only the benchmarks need these (install-deps.sh bench); linux-perf profiles their rows.
BENCH_PACKAGES=(libbenchmark-dev libgdal-dev libqpdf-dev linux-perf)
if [ "${1:-}" = bench ]; then PACKAGES+=("${BENCH_PACKAGES[@]}"); fi
# Only the fuzz entries need these (install-deps.sh fuzz).
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev libfuzzer-14-dev)
if [ "${1:-}" = fuzz ]; then PACKAGES+=("${FUZZ_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
