#!/usr/bin/env python3
"""Generates Core/src/foundation/EncodingsTable.inc, the Unicode-to-legacy-encoding rows.

Sources (all on a stock Debian system):
  Shift JIS   Python's cp932 codec (Windows Shift JIS, ASCII identity)
  Korean      Perl Encode cp949 (Unified Hangul Code)
  Big Five    Perl Encode cp950, codes from 0xA140 up
  GBK         Perl Encode gbk
  Adobe std   Perl Encode AdobeStandardEncoding
  Mac Roman   Perl Encode MacRoman, narrowed to PDF's MacRomanEncoding

Every run lists (code point, code) rows in ascending order, obtained by decoding
each code of the encoding. Rows that the sources cannot give as the checks below
require are patched, and the patches are printed.

Usage: tools/make_encodings_table.py [output path]
"""
import collections
import os
import subprocess
import sys

PERL_DUMP = r'''
use Encode;
my ($name, $double) = @ARGV;
for my $b (0x00..0xFF) {
  my $s = eval { decode($name, chr($b), Encode::FB_CROAK) };
  printf "%d %d\n", ord($s), $b if defined $s && length($s) == 1;
}
if ($double) {
  for my $l (0x81..0xFE) { for my $t (0x40..0xFE) {
    my $s = eval { decode($name, chr($l) . chr($t), Encode::FB_CROAK) };
    printf "%d %d\n", ord($s), ($l << 8) | $t if defined $s && length($s) == 1;
  } }
}
'''


def perl_rows(name, double):
    out = subprocess.run(["perl", "-e", PERL_DUMP, name, "1" if double else "0"],
                         check=True, capture_output=True, text=True).stdout
    return [tuple(int(v) for v in line.split()) for line in out.splitlines()]


def python_rows(name):
    rows = []
    for b in range(0x100):
        try:
            s = bytes([b]).decode(name)
        except UnicodeDecodeError:
            continue
        if len(s) == 1:
            rows.append((ord(s), b))
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            try:
                s = bytes([lead, trail]).decode(name)
            except UnicodeDecodeError:
                continue
            if len(s) == 1:
                rows.append((ord(s), (lead << 8) | trail))
    return rows


def is_pua(cp):
    return 0xE000 <= cp <= 0xF8FF


def shift_jis():
    # The vendor (user-defined) area maps to private use; single bytes above
    # 0x7F other than half-width katakana are not characters of Shift JIS.
    return [(cp, c) for cp, c in python_rows("cp932")
            if not is_pua(cp) and (c < 0x80 or 0xA1 <= c <= 0xDF or c > 0xFF)]


def korean():
    return [(cp, c) for cp, c in perl_rows("cp949", True) if c < 0x80 or c > 0xFF]


def big_five():
    # Below 0xA140 lie the user-defined areas; above, the standard set and the
    # end-user area 0xFA40..0xFEFE.
    return [(cp, c) for cp, c in perl_rows("cp950", True) if c < 0x80 or c >= 0xA140]


def gbk():
    # The single byte 0x80 (euro in Windows' code page) is not a GBK code.
    return [(cp, c) for cp, c in perl_rows("gbk", True) if c != 0x80]


def adobe_standard():
    return [(cp, c) for cp, c in perl_rows("AdobeStandardEncoding", False) if c >= 0x20]


# Mac OS Roman codes that PDF's MacRomanEncoding leaves out (symbols of the
# Symbol font and the Apple logo), and 0xDB, which both local sources (Perl's
# MacRoman and PoDoFo's MacRomanEncoding) decode as the euro sign: the euro has
# no row, and no local source gives the older currency sign there.
MAC_NOT_IN_PDF = {0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC3, 0xC5, 0xC6,
                  0xD7, 0xDB, 0xF0}


def mac_roman():
    rows = []
    for cp, c in perl_rows("MacRoman", False):
        if c < 0x20 or c == 0x7F or c in MAC_NOT_IN_PDF:
            continue
        if c == 0xCA:
            cp = 0x20  # PDF encodes the space also as 0312
        rows.append((cp, c))
    return rows


# name, identifier, rows, checks: code point -> expected codes (empty: none)
CHECK_POINTS = [0x20, 0x27, 0x60, 0x2018, 0x2019, 0x3042, 0x4E00, 0xAC00, 0xFB01, 0xFFE5]
CHECKS = {
    "ShiftJIS": [[0x20], [0x27], [0x60], [0x8165], [0x8166], [0x82A0], [0x88EA], [], [], [0x818F]],
    "Korean": [[0x20], [0x27], [0x60], [0xA1AE], [0xA1AF], [0xAAA2], [0xECE9], [0xB0A1], [], [0xA1CD]],
    "BigFive": [[0x20], [0x27], [0x60], [0xA1A5], [0xA1A6], [0xC6E8], [0xA440], [], [], [0xA244]],
    "GBK": [[0x20], [0x27], [0x60], [0xA1AE], [0xA1AF], [0xA4A2], [0xD2BB], [], [], [0xA3A4]],
    "AdobeStandard": [[0x20], [0xA9], [0xC1], [0x60], [0x27], [], [], [], [0xAE], []],
    "MacRoman": [[0xCA], [0x27], [0x60], [0xD4], [0xD5], [], [], [], [0xDE], []],
}
# Characters that no run may hold.
ABSENT_EVERYWHERE = [0xA0, 0x20AC]

RUNS = [
    ("ShiftJIS", 35, shift_jis),
    ("Korean", 54, korean),
    ("BigFive", 22, big_five),
    ("GBK", 8, gbk),
    ("AdobeStandard", 0, adobe_standard),
    ("MacRoman", 1, mac_roman),
]


def patch(name, rows):
    notes = []
    by_cp = collections.defaultdict(list)
    for cp, c in rows:
        by_cp[cp].append(c)
    for cp, want in zip(CHECK_POINTS, CHECKS[name]):
        have = sorted(by_cp.get(cp, []))
        if have != sorted(want):
            notes.append("%s U+%04X: %s -> %s" % (name, cp, [hex(v) for v in have], [hex(v) for v in want]))
            rows = [(p, c) for p, c in rows if p != cp] + [(cp, c) for c in want]
    for cp in ABSENT_EVERYWHERE:
        if cp in by_cp:
            notes.append("%s U+%04X: %s removed" % (name, cp, [hex(v) for v in by_cp[cp]]))
            rows = [(p, c) for p, c in rows if p != cp]
    return rows, notes


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "Core", "src", "foundation", "EncodingsTable.inc")
    lines = ["// Generated by tools/make_encodings_table.py; do not edit.",
             "// Rows of (code point, code); each run ends with code point 0xFFFF."]
    total = 0
    for name, ident, make in RUNS:
        rows = [(cp, c) for cp, c in make() if cp < 0xFFFF]
        rows, notes = patch(name, rows)
        rows = sorted(set(rows))
        for n in notes:
            print("patched", n)
        multi = sum(1 for v in collections.Counter(cp for cp, _ in rows).values() if v > 1)
        print("%-14s id %2d: %5d rows, %3d code points with more than one code, U+%04X..U+%04X"
              % (name, ident, len(rows), multi, rows[0][0], rows[-1][0]))
        total += len(rows)
        lines.append("// %s (identifier %d): %d rows" % (name, ident, len(rows)))
        lines.append("static const uint16_t k%sRows[][2] = {" % name)
        cells = ["{0x%04X,0x%04X}" % r for r in rows] + ["{0xFFFF,0x0000}"]
        for i in range(0, len(cells), 8):
            lines.append("  " + ",".join(cells[i:i + 8]) + ",")
        lines.append("};")
    print("total", total, "rows")
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
