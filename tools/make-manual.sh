#!/usr/bin/env bash
# Makes the user's manual with groff's ms macros from the given texts, in two passes:
# the first notes every contents entry with its page (register P set), the second
# prints them at the front. Every font is embedded: the 14 standard PDF names are
# given the URW fonts of the folder FONTS (Debian's fonts-urw-base35).
# Usage: tools/make-manual.sh GROFF FONTS OUT.pdf TEXT.ms...
set -eu
groff=$1 fonts=$2 out=$3
shift 3
for font in NimbusRoman-Regular NimbusMonoPS-Regular NimbusSans-Regular StandardSymbolsPS D050000L; do
  if [ ! -f "$fonts/$font.t1" ]; then
    echo "make-manual: $fonts/$font.t1 is missing (Debian's fonts-urw-base35)" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/font/devpdf"
while read -r name file; do
  printf '\t%s\t%s/%s.t1\n' "$name" "$fonts" "$file"
done > "$work/font/devpdf/download" <<EOF
Times-Roman NimbusRoman-Regular
Times-Italic NimbusRoman-Italic
Times-Bold NimbusRoman-Bold
Times-BoldItalic NimbusRoman-BoldItalic
Courier NimbusMonoPS-Regular
Courier-Oblique NimbusMonoPS-Italic
Courier-Bold NimbusMonoPS-Bold
Courier-BoldOblique NimbusMonoPS-BoldItalic
Helvetica NimbusSans-Regular
Helvetica-Oblique NimbusSans-Italic
Helvetica-Bold NimbusSans-Bold
Helvetica-BoldOblique NimbusSans-BoldItalic
Symbol StandardSymbolsPS
ZapfDingbats D050000L
EOF
cat "$@" > "$work/manual.ms"
: > "$work/contents.ms"
"$groff" -k -ms -Tpdf -z -rcontents-pass=1 -dcontents="$work/contents.ms" "$work/manual.ms" 2> "$work/pass1"
sed -n 's/^contents //p' "$work/pass1" > "$work/contents.ms"
grep -v '^contents ' "$work/pass1" >&2 || true
"$groff" -k -ms -Tpdf -F "$work/font" -rcontents-pass=0 -dcontents="$work/contents.ms" "$work/manual.ms" > "$work/manual.pdf"
mv "$work/manual.pdf" "$out"
