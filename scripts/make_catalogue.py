#!/usr/bin/python3
"""Write a synthetic star catalogue in the SAO or the PPM fixed-column layout.

The output is made-up data for tests, samples and benchmarks of tavirconv:
44 lines of free header text (the converter never examines them), then one
line per star with every field right-aligned in its columns.  A chosen share
of the star lines is made imperfect in the ways real catalogue files are
(blank or malformed fields, unknown spectral letters, short or cut lines,
odd magnitudes, positions at the edges of the sky, extreme numbers), so that
the converter's handling of them shows.

Only the standard library is used, and every random choice comes from
random.Random(seed).random(), so the same options give the same bytes.

    make_catalogue.py --layout sao --stars 400 --seed 1 --imperfect 0.03 -o sao.txt
    make_catalogue.py --layout ppm --stars 400 --check -o ppm.txt
"""

import argparse
import math
import random
import re
import sys

HEADER_LINES = 44

# Field columns, 1-based first column and width, as the converter reads them.
SAO_FIELDS = {
    "number": (1, 6),
    "ra_pm": (23, 7),
    "dec_pm": (44, 6),
    "mag": (56, 4),
    "sp": (61, 2),
    "ra_h": (65, 2),
    "ra_m": (68, 2),
    "ra_s": (71, 6),
    "dec_sign": (78, 1),
    "dec_d": (79, 2),
    "dec_m": (82, 2),
    "dec_s": (85, 5),
}
PPM_FIELDS = {
    "number": (1, 6),
    "mag": (18, 4),
    "sp": (23, 2),
    "ra_h": (26, 2),
    "ra_m": (29, 2),
    "ra_s": (32, 6),
    "dec_sign": (39, 1),
    "dec_d": (40, 2),
    "dec_m": (43, 2),
    "dec_s": (46, 5),
    "ra_pm": (52, 7),
    "dec_pm": (60, 6),
}

# Length of a complete star line; the SAO line is as long as a record of the
# printed-era SAO files, the PPM line carries some extra columns after 65.
SAO_LENGTH = 204
PPM_LENGTH = 106

# The shortest line that each layout's reader takes in full: an SAO line needs
# column 89 for its Dec arcseconds (anything under 85 is always rejected), a
# PPM line is a star line from 65 bytes on.
SAO_FULL_FROM = 85
PPM_FULL_FROM = 65

# Spectral letters with rough shares of a bright-star catalogue.
LETTERS = [("K", 30), ("A", 21), ("F", 16), ("G", 15), ("B", 10), ("M", 4),
           ("O", 0.3), ("R", 0.1), ("N", 0.1), ("S", 0.1), ("C", 0.1),
           ("W", 0.05), ("P", 0.05), ("+", 0.05)]
SECONDS = [(d, 9) for d in "0123456789"] + [(" ", 6), ("A", 0.3), ("B", 0.3),
                                             ("C", 0.2), ("E", 0.2), ("+", 0.3)]
UNKNOWN_LETTERS = "aDxEdkbY1*"

# Kinds of imperfection, with weights.  Each imperfect line gets one kind,
# dealt from a shuffled deck so that even a small file shows all of them.
SAO_KINDS = [("ra_pm_blank", 1), ("ra_pm_malformed", 1), ("mag_blank", 1),
             ("bad_spectral", 3), ("short", 1), ("col8", 1), ("cut", 1),
             ("mag_half", 1), ("mag_bright", 1), ("mag_faint", 1),
             ("ra_edge", 1), ("dec_edge", 1), ("number_edge", 1),
             ("field_bad", 1)]
PPM_KINDS = [k for k in SAO_KINDS if k[0] != "col8"]

STRICT = {
    "number": r" *\d{1,6}",
    "ra_pm": r" *-?\d\.\d{4}",
    "dec_pm": r" *-?\d\.\d{3}",
    "mag": r" *-?\d{1,2}\.\d",
    "sp": r"[OBAFGKMRNSCWP+ ][0-9ABCE+ ]",
    "ra_h": r"[01]\d|2[0-3]",
    "ra_m": r"[0-5]\d",
    "ra_s": r"[0-5]\d\.\d{3}",
    "dec_sign": r"[+-]",
    "dec_d": r"[0-8]\d|90",
    "dec_m": r"[0-5]\d",
    "dec_s": r"[0-5]\d\.\d\d",
}


class Source:
    """Random draws built on random() alone, stable across Python versions."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def uniform(self, a, b):
        return a + (b - a) * self.rng.random()

    def below(self, n):
        return min(int(self.rng.random() * n), n - 1)

    def chance(self, p):
        return self.rng.random() < p

    def pick(self, seq):
        return seq[self.below(len(seq))]

    def weighted(self, table):
        total = sum(w for _, w in table)
        x = self.rng.random() * total
        for item, w in table:
            x -= w
            if x < 0:
                return item
        return table[-1][0]

    def normal(self, mean, sd):
        u = 1.0 - self.rng.random()
        v = self.rng.random()
        return mean + sd * math.sqrt(-2.0 * math.log(u)) * math.cos(2 * math.pi * v)

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]


def fixed(value, scale, decimals):
    """Format an integer count of 10**-decimals units without a '-0' result."""
    sign = "-" if value < 0 else ""
    whole, frac = divmod(abs(value), scale)
    return "%s%d.%0*d" % (sign, whole, decimals, frac) if decimals else "%s%d" % (sign, whole)


def ra_fields(ms):
    """RA from milliseconds of time: hours, minutes, seconds texts."""
    h, rest = divmod(ms, 3600000)
    m, rest = divmod(rest, 60000)
    return "%02d" % h, "%02d" % m, "%02d.%03d" % divmod(rest, 1000)


def dec_fields(cas):
    """Dec from centiarcseconds: sign, degrees, arcminutes, arcseconds."""
    sign = "-" if cas < 0 else "+"
    d, rest = divmod(abs(cas), 360000)
    m, rest = divmod(rest, 6000)
    return sign, "%02d" % d, "%02d" % m, "%02d.%02d" % divmod(rest, 100)


def magnitude(src, layout):
    """Magnitude in tenths.  Star counts grow by about 10**0.45 per magnitude
    up to a survey limit that rolls off around 9 to 10 mag, as in the real
    catalogues: most stars fall between 7 and 10, a few hundred are brighter
    than 4."""
    limit = src.normal(9.3, 0.6) if layout == "sao" else src.normal(9.8, 0.7)
    m = limit + math.log10(1.0 - src.rng.random()) / 0.45
    return max(-15, min(139, round(m * 10)))


def mag_text(tenths):
    return fixed(tenths, 10, 1)


def galactic_to_equatorial(l, b):
    """Equatorial J2000 RA and Dec in degrees for galactic longitude and
    latitude in degrees."""
    ra_pole, dec_pole, l_pole = map(math.radians, (192.85948, 27.12825, 122.93192))
    l, b = math.radians(l), math.radians(b)
    sin_dec = math.sin(dec_pole) * math.sin(b) + math.cos(dec_pole) * math.cos(b) * math.cos(l_pole - l)
    dec = math.asin(max(-1.0, min(1.0, sin_dec)))
    ra = ra_pole + math.atan2(math.cos(b) * math.sin(l_pole - l),
                              math.cos(dec_pole) * math.sin(b)
                              - math.sin(dec_pole) * math.cos(b) * math.cos(l_pole - l))
    return math.degrees(ra) % 360.0, math.degrees(dec)


def milky_way_position(src):
    """A position in the band of the Milky Way: a thin disc whose stars crowd
    towards the galactic centre, and a bulge around the centre itself.
    Returns RA in milliseconds of time and Dec in centiarcseconds."""
    if src.chance(0.25):
        l, b = src.normal(0.0, 12.0), src.normal(0.0, 8.0)
    else:
        while True:
            l = src.uniform(-180.0, 180.0)
            if src.rng.random() * 2.0 < 1.0 + math.cos(math.radians(l)):
                break
        b = src.normal(0.0, 3.0 + 4.0 * (1.0 + math.cos(math.radians(l))) / 2.0)
    ra, dec = galactic_to_equatorial(l, max(-90.0, min(90.0, b)))
    ra_ms = min(int(ra / 360.0 * 86400000), 86399999)
    return ra_ms, max(-32400000, min(32400000, round(dec * 360000)))


def star_fields(src, layout, index, milky_way=0.0):
    """The fields of one regular star, as texts not yet aligned.  With a
    Milky Way share, that share of the faintest stars (fewer among brighter
    ones, none from magnitude 3 up) lies in the Milky Way instead."""
    f = {}
    f["number"] = str(index % 999999 + 1)
    ra_ms = src.below(86400000)
    dec_cas = round(math.degrees(math.asin(src.uniform(-1.0, 1.0))) * 360000)
    # Proper motions: seconds of time per year (4 decimals), arcseconds per
    # year (3 decimals); a few fast movers.
    sd = 0.02 if src.chance(0.01) else 0.0012
    f["ra_pm"] = fixed(max(-9999, min(9999, round(src.normal(0.0, sd) * 10000))), 10000, 4)
    sd = 0.3 if src.chance(0.01) else 0.018
    f["dec_pm"] = fixed(max(-9999, min(9999, round(src.normal(0.0, sd) * 1000))), 1000, 3)
    tenths = magnitude(src, layout)
    f["mag"] = mag_text(tenths)
    # Drawn only with a share, so that the default output stays as it was.
    if milky_way and src.chance(milky_way * max(0.0, min(1.0, (tenths - 30) / 60.0))):
        ra_ms, dec_cas = milky_way_position(src)
    f["ra_h"], f["ra_m"], f["ra_s"] = ra_fields(ra_ms)
    f["dec_sign"], f["dec_d"], f["dec_m"], f["dec_s"] = dec_fields(dec_cas)
    if src.chance(0.03):
        f["sp"] = "  "
    else:
        f["sp"] = src.weighted(LETTERS) + src.weighted(SECONDS)
    return f, ra_ms, dec_cas


def sao_filler(src, ra_ms, dec_cas):
    """Texts for the SAO columns that the converter ignores: an older
    position, errors, cross-identifications and radian coordinates."""
    ra_b = (ra_ms - 154000 + 86400000) % 86400000
    dec_b = max(-32400000, min(32400000, dec_cas - 10000))
    h, m, s = ra_fields(ra_b)
    sign, d, dm, ds = dec_fields(dec_b)
    ra_rad = ra_ms / 86400000 * 2 * math.pi
    dec_rad = math.radians(dec_cas / 360000)
    zone = int(abs(dec_cas) // 360000)
    return [
        (10, 3, "%03d" % src.below(1000)),
        (14, 8, "%.5f" % (ra_b / 3600000)),
        (31, 4, "%.1f" % src.uniform(0.2, 3.0)),
        (36, 7, "%+.3f" % (dec_b / 360000)),
        (51, 4, "%.1f" % src.uniform(0.2, 4.0)),
        (91, 12, "%s %s %s" % (h, m, s)),
        (104, 11, "%s%s %s %s" % (sign, d, dm, ds[:4])),
        (116, 6, str(1 + src.below(359083))),
        (123, 10, "%sD%s%02d %4d" % ("B" if dec_cas >= 0 else "C", sign, zone, 1 + src.below(5000))),
        (137, 8, "%.4f" % src.uniform(0, 360)),
        (146, 8, "%+.4f" % src.uniform(-90, 90)),
        (155, 4, "%.1f" % src.uniform(2, 12)),
        (160, 10, "%.8f" % ra_rad),
        (171, 11, "%+.8f" % dec_rad),
        (183, 6, "2000.0"),
        (190, 15, "%5d %4d %4d" % (src.below(99999), src.below(9999), src.below(9999))),
    ]


def ppm_filler(src, ra_ms, dec_cas):
    """Texts for the PPM columns that the converter ignores: a durchmusterung
    designation in columns 8-16, then errors, epochs and identifications."""
    zone = int(abs(dec_cas) // 360000)
    sign = "+" if dec_cas >= 0 else "-"
    return [
        (8, 9, "%s%02d %4d" % (sign, zone, 1 + src.below(5000))),
        (67, 4, "%.1f" % src.uniform(0.1, 1.5)),
        (72, 4, "%.1f" % src.uniform(0.1, 1.5)),
        (77, 3, "%d" % (1 + src.below(20))),
        (81, 7, "%.2f" % src.uniform(1900, 1990)),
        (89, 7, "%.2f" % src.uniform(1900, 1990)),
        (97, 6, str(1 + src.below(359083))),
        (104, 3, src.pick(["  *", "  P", " PB", "   "])),
    ]


def make_imperfect(src, kind, layout, fields, table):
    """Change the fields of one star for the given kind of imperfection.
    Returns the length the line is to be cut to (or None), and the character
    to put into column 8 (or None)."""
    cut = None
    col8 = None
    if kind == "ra_pm_blank":
        fields["ra_pm"] = ""
    elif kind == "ra_pm_malformed":
        fields["ra_pm"] = src.pick(["-.0012 ", "0.0012 ", "-0,0012", "0.00x3"])
    elif kind == "mag_blank":
        fields["mag"] = ""
    elif kind == "bad_spectral":
        fields["sp"] = src.pick(UNKNOWN_LETTERS) + src.pick("0123456789 ")
    elif kind == "short":
        if layout == "sao":
            cut = src.below(8)
        else:
            cut = src.below(41)
    elif kind == "col8":
        col8 = src.pick(["*", "x", "\t", "5", "D", "|"])
    elif kind == "cut":
        full = SAO_FULL_FROM if layout == "sao" else PPM_FULL_FROM
        if src.chance(0.4):
            cut = full - 1
        elif layout == "sao":
            cut = 9 + src.below(full - 10)
        else:
            cut = 45 + src.below(full - 46)
    elif kind == "mag_half":
        fields["mag"] = src.pick(["6.25", "6.35", "2.45", "6.75", "8.05", "9.15"]
                                 + ["%d.%d5" % (src.below(10), src.below(10))])
    elif kind == "mag_bright":
        fields["mag"] = mag_text(-15 + src.below(25))
    elif kind == "mag_faint":
        fields["mag"] = src.pick(["23.4", "23.5", "23.3", "23.9"]
                                 + [mag_text(140 + src.below(100))])
    elif kind == "ra_edge":
        ms = src.pick([86399999, 86399999 - src.below(1000), 0, src.below(1000)])
        fields["ra_h"], fields["ra_m"], fields["ra_s"] = ra_fields(ms)
        fields["ra_pm"] = src.pick(["0.0150", "-0.0150", "0.9999", "-0.9999"])
    elif kind == "dec_edge":
        cas = src.pick([32400000, -32400000, 32399999, -32399999, -180000, 0,
                        src.pick([1, -1]) * (32400000 - src.below(36000))])
        fields["dec_sign"], fields["dec_d"], fields["dec_m"], fields["dec_s"] = dec_fields(cas)
        if cas == -180000 and src.chance(0.5):
            fields["dec_sign"] = src.pick([" ", "+"])
    elif kind == "number_edge":
        # Six columns hold at most 999999 in decimal and $FFFFF in hex, both
        # below 2**24; a negative number has its high bits set, which is the
        # case where the record's 24-bit field drops them.
        fields["number"] = src.pick(["999999", "$FFFFF", "xFFFFF", "0xFFFF", "-99999",
                                     "-1", "+7", "12.5", "12 ", "1E3"])
    elif kind == "field_bad":
        # A field that fails the strict conversion: blank, a trailing blank,
        # a decimal comma, or a tab in front of the digits.
        which = src.pick(["dec_pm", "ra_s", "dec_s", "mag", "ra_h"])
        aligned = fields[which].rjust(table[which][1])
        fields[which] = src.pick(["", aligned[1:] + " ", "\t" + aligned[1:]]
                                 + ([aligned.replace(".", ",")] if "." in aligned else []))
    else:
        raise ValueError(kind)
    return cut, col8


def place(buf, col, width, text):
    """Right-align text in its columns; a longer text keeps its right end."""
    data = text.rjust(width)[-width:].encode("ascii")
    buf[col - 1:col - 1 + width] = data


def star_line(src, layout, index, kind, milky_way=0.0):
    fields, ra_ms, dec_cas = star_fields(src, layout, index, milky_way)
    if layout == "sao":
        length, table = SAO_LENGTH, SAO_FIELDS
        filler = sao_filler(src, ra_ms, dec_cas)
    else:
        length, table = PPM_LENGTH, PPM_FIELDS
        filler = ppm_filler(src, ra_ms, dec_cas)
    cut = col8 = None
    if kind is not None:
        cut, col8 = make_imperfect(src, kind, layout, fields, table)
    buf = bytearray(b" " * length)
    for col, width, text in filler:
        place(buf, col, width, text)
    for name, (col, width) in table.items():
        place(buf, col, width, fields[name])
    if col8 is not None:
        buf[7:8] = col8.encode("ascii")
    if cut is not None:
        if kind == "short":
            # A remark or an empty line, not a cut star line.
            buf = bytearray(src.pick(["", "NOTE", "*****", "--", "   "]).ljust(cut)[:cut].encode())
        else:
            del buf[cut:]
    return bytes(buf)


def header(layout, stars, seed, imperfect, milky_way=0.0):
    table = SAO_FIELDS if layout == "sao" else PPM_FIELDS
    name = layout.upper()
    lines = [
        "%s-layout star catalogue, synthetic" % name,
        "Made by scripts/make_catalogue.py for tests and benchmarks of tavirconv.",
        "Every star below is invented; none of it is observed data.",
        "Stars: %d   seed: %d   imperfect share: %g" % (stars, seed, imperfect)
        + ("   Milky Way share: %g" % milky_way if milky_way else ""),
        "Positions: equinox J2000, epoch 2000.",
        "",
        "Columns (first-last, right-aligned):",
    ]
    described = {
        "number": "catalogue number",
        "ra_pm": "RA proper motion, seconds of time per year",
        "dec_pm": "Dec proper motion, arcseconds per year",
        "mag": "visual magnitude",
        "sp": "spectral type",
        "ra_h": "RA hours",
        "ra_m": "RA minutes",
        "ra_s": "RA seconds",
        "dec_sign": "Dec sign",
        "dec_d": "Dec degrees",
        "dec_m": "Dec arcminutes",
        "dec_s": "Dec arcseconds",
    }
    for key, (col, width) in table.items():
        lines.append("  %3d-%-3d  %s" % (col, col + width - 1, described[key]))
    if layout == "sao":
        lines.append("  Column 8 is blank on every star line.")
        lines.append("  Other columns: an older position, errors, cross-identifications.")
    else:
        lines.append("  Columns 8-16: zone designation; after 65: errors, epochs, flags.")
    lines += [
        "",
        "Units: RA in hours, minutes and seconds of time; Dec in degrees,",
        "arcminutes and arcseconds, sign in its own column; RA proper motion in",
        "seconds of time per year, Dec proper motion in arcseconds per year.",
        "Spectral type: letter and subclass, blank when unknown.",
        "",
        "Lines that are not stars (remarks, cut records) may appear among the",
        "stars, as may blank or malformed fields.",
    ]
    width = SAO_LENGTH if layout == "sao" else PPM_LENGTH
    ruler = ["".join("%10d" % (i // 10) for i in range(10, width + 1, 10)),
             ("1234567890" * (width // 10 + 1))[:width]]
    lines += [""] * (HEADER_LINES - len(lines) - len(ruler)) + ruler
    assert len(lines) == HEADER_LINES
    return [l.encode("ascii") for l in lines]


def generate(args, out):
    src = Source(args.seed)
    kinds = SAO_KINDS if args.layout == "sao" else PPM_KINDS
    deck = []
    remaining = round(args.imperfect * args.stars)
    end = b"\n" if args.lf else b"\r\n"
    for line in header(args.layout, args.stars, args.seed, args.imperfect, args.milky_way):
        out.write(line + end)
    chunk = []
    for i in range(args.stars):
        kind = None
        # Selection sampling: exactly `remaining` of the lines left are picked.
        if remaining and src.rng.random() * (args.stars - i) < remaining:
            remaining -= 1
            if not deck:
                deck = [k for k, w in kinds for _ in range(w)]
                src.shuffle(deck)
            kind = deck.pop()
        chunk.append(star_line(src, args.layout, i, kind, args.milky_way))
        if len(chunk) >= 4096:
            out.write(end.join(chunk) + end)
            chunk = []
    if chunk:
        out.write(end.join(chunk) + end)


def check(path, args):
    """Re-read a written catalogue and assert its shape: line count and
    breaks, header, and that every line not made imperfect holds each field
    in its strict form in its exact columns."""
    with open(path, "rb") as f:
        data = f.read()
    end = b"\n" if args.lf else b"\r\n"
    assert data.endswith(end), "file must end with a line break"
    assert b"\0" not in data, "NUL in file"
    lines = data[:-len(end)].split(end)
    for n, line in enumerate(lines):
        assert b"\r" not in line and b"\n" not in line, "stray break in line %d" % (n + 1)
    assert len(lines) == HEADER_LINES + args.stars, \
        "%d lines, expected %d" % (len(lines), HEADER_LINES + args.stars)
    table = SAO_FIELDS if args.layout == "sao" else PPM_FIELDS
    length = SAO_LENGTH if args.layout == "sao" else PPM_LENGTH
    patterns = {k: re.compile(v) for k, v in STRICT.items()}
    regular = 0
    tenths = []
    for line in lines[HEADER_LINES:]:
        text = line.decode("ascii")
        ok = len(text) == length and (args.layout != "sao" or text[7] == " ")
        if ok:
            for name, (col, width) in table.items():
                if not patterns[name].fullmatch(text[col - 1:col - 1 + width]):
                    ok = False
                    break
        if ok:
            regular += 1
            tenths.append(round(float(text[table["mag"][0] - 1:sum(table["mag"]) - 1]) * 10))
    imperfect = round(args.imperfect * args.stars)
    # Some imperfections (a magnitude like 6.25, an edge position) keep the
    # strict form, so the irregular lines are at most the imperfect ones.
    assert regular >= args.stars - imperfect, \
        "%d regular lines, expected at least %d" % (regular, args.stars - imperfect)
    if tenths:
        bright = sum(1 for t in tenths if t < 60)
        middle = sum(1 for t in tenths if 70 <= t <= 100)
        if len(tenths) >= 1000:
            assert middle > len(tenths) // 2, "most stars should lie between 7 and 10 mag"
            assert bright < len(tenths) // 10, "bright stars should be few"
        print("check: %d lines, %d regular star lines of %d, %d brighter than 6.0, "
              "%d between 7.0 and 10.0" % (len(lines), regular, args.stars, bright, middle),
              file=sys.stderr)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--layout", choices=["sao", "ppm"], default="sao")
    p.add_argument("--stars", type=int, default=400, help="star lines after the header")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--imperfect", type=float, default=0.0,
                   help="share of star lines made imperfect, 0 to 1")
    p.add_argument("--milky-way", type=float, default=0.0,
                   help="share of the faint stars that lie in the band of the Milky Way, 0 to 1")
    p.add_argument("--lf", action="store_true", help="LF line breaks instead of CR LF")
    p.add_argument("--check", action="store_true",
                   help="after writing, re-read the file and verify its layout")
    p.add_argument("-o", "--output", required=True, help="file to write ('-' for stdout)")
    args = p.parse_args()
    if args.stars < 0:
        p.error("--stars must not be negative")
    if not 0.0 <= args.imperfect <= 1.0:
        p.error("--imperfect must lie between 0 and 1")
    if not 0.0 <= args.milky_way <= 1.0:
        p.error("--milky-way must lie between 0 and 1")
    if args.check and args.output == "-":
        p.error("--check needs a file")
    if args.output == "-":
        generate(args, sys.stdout.buffer)
    else:
        with open(args.output, "wb") as out:
            generate(args, out)
    if args.check:
        check(args.output, args)


if __name__ == "__main__":
    main()
