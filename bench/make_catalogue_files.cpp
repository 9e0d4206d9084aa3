// Writes made-up catalogues in the formats the data centre ships, for the
// benchmark and the tests of tavirconv: Tycho-2 (the main catalogue in parts,
// the two supplements, and the files beside them that are no catalogue) and
// UCAC4 (zone files in u4b/, u4hpm.dat in u4i/). Full size by default; the
// same options give the same bytes.
//
//   make_catalogue_files tycho2 FOLDER [--records N] [--parts P] [--seed S] [--crlf]
//   make_catalogue_files ucac4 FOLDER [--records N] [--zones Z] [--fast-every K] [--seed S]
//   make_catalogue_files hipparcos FOLDER [--records N] [--seed S]
//   make_catalogue_files readme FOLDER [--records N] [--seed S]
//   make_catalogue_files gaia FOLDER [--records N] [--parts P] [--part K] [--seed S]
//   make_catalogue_files gaia-result FOLDER [--records N] [--seed S]
//
// Tycho-2: N main records (2,539,913) in P parts tyc2.dat.00 ... (20), and
// suppl_1.dat and suppl_2.dat with 17,588 and 1,146 records scaled alike;
// every record kind shows (X records, blank BT or VT, Hipparcos H records).
// UCAC4: N records (113,780,093) in Z zone files z001 ... (900), shared
// out by the zones' areas; about one star in K (4,500,000) has the fastest
// motions' mark, and u4hpm.dat lists them.
// hipparcos: a ReadMe in the data centre's standard and hip_main.dat of N
// records (118,218) of 450 bytes, the main fields in the Hipparcos main
// catalogue's columns, a few records without a position or a magnitude.
// readme: the same kind of folder with a narrow file, stars.dat, of N records
// (2,539,913, Tycho-2's size) numbered by their place.
// gaia: Gaia DR3's bulk files as the archive writes them, N rows (5,000,000)
// in P parts (20) GaiaSource_*.csv, each with its ECSV header and the 152
// columns of gaia_source in their order, numbers as wide as Gaia's, "null"
// where a value is missing (as for most radial velocities), mostly faint
// stars; --part K writes only the K-th part (from 0), the same bytes.
// gaia-result: an archive query's result, result.csv, of N rows (2,500,000)
// in 8 columns.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// xorshift64*: fast, and the same numbers everywhere.
class random_source {
public:
    explicit random_source(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double a, double b) { return a + (b - a) * uniform(); }
    bool chance(double p) { return uniform() < p; }
    double normal(double mean, double sd) {
        const double u = uniform() + 1e-300, v = uniform();
        return mean + sd * std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
    }

private:
    std::uint64_t state_;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "make_catalogue_files: %s\n", message.c_str());
    std::exit(1);
}

class output {
public:
    explicit output(const std::filesystem::path& name) : f_(std::fopen(name.string().c_str(), "wb")) {
        if (f_ == nullptr) fail("cannot create " + name.string());
        std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
    }
    ~output() {
        if (std::fclose(f_) != 0) fail("cannot write");
    }
    void write(const void* data, std::size_t size) {
        if (std::fwrite(data, 1, size, f_) != size) fail("cannot write");
    }
    void write(const std::string& text) { write(text.data(), text.size()); }

private:
    std::FILE* f_;
};

// A record's text: blanks, with fields put into their 1-based columns.
class record_text {
public:
    explicit record_text(std::size_t length) : text_(length, ' ') {}
    void put(std::size_t column, std::size_t width, const char* format, double value) {
        char field[64];
        std::snprintf(field, sizeof field, format, static_cast<int>(width), value);
        place(column, width, field);
    }
    void put_int(std::size_t column, std::size_t width, long long value, bool zeros = false) {
        char field[64];
        std::snprintf(field, sizeof field, zeros ? "%0*lld" : "%*lld", static_cast<int>(width), value);
        place(column, width, field);
    }
    void put_char(std::size_t column, char c) { text_[column - 1] = c; }
    void bars(std::initializer_list<std::size_t> columns) {
        for (std::size_t c : columns) text_[c - 1] = '|';
    }
    const std::string& text() const { return text_; }

private:
    void place(std::size_t column, std::size_t width, const char* field) {
        const std::size_t n = std::strlen(field);
        if (n != width) fail("field does not fit its columns");
        std::memcpy(&text_[column - 1], field, n);
    }
    std::string text_;
};

// A magnitude as the catalogues' bright end falls off: most stars faint.
double tycho_vt(random_source& r) {
    const double v = 12.3 - std::log(1 / (r.uniform() + 1e-12)) * 1.2;
    return std::max(1.9, std::min(15.19, v));
}

// A position spread over the whole sky (uniform on the sphere).
void sky_position(random_source& r, double& ra, double& dec) {
    ra = r.uniform(0, 360);
    dec = std::asin(r.uniform(-1, 1)) * 57.29577951308232;
}

std::string tycho2_main_record(random_source& r, long long index) {
    record_text t(206);
    t.bars({13, 15, 28, 41, 49, 57, 61, 65, 70, 75, 83, 91, 94, 98, 102, 106, 110, 117, 123, 130, 136, 140, 142,
            152, 165, 178, 183, 188, 194, 200, 202});
    t.put_int(1, 4, 1 + index / 300 % 9537, true);
    t.put_int(6, 5, 1 + index % 12121, true);
    t.put_int(12, 1, 1);
    double ra, dec;
    sky_position(r, ra, dec);
    // About 0.2 % have no mean position, as in the catalogue.
    const bool no_mean = r.chance(0.002);
    t.put_char(14, no_mean ? 'X' : r.chance(0.005) ? 'P' : ' ');
    if (!no_mean) {
        t.put(16, 12, "%*.8f", ra);
        t.put(29, 12, "%*.8f", dec);
        t.put(42, 7, "%*.1f", std::round(r.normal(0, 25) * 10) / 10);
        t.put(50, 7, "%*.1f", std::round(r.normal(0, 25) * 10) / 10);
        t.put_int(58, 3, 3 + static_cast<long long>(r.uniform(0, 150)));
        t.put_int(62, 3, 1 + static_cast<long long>(r.uniform(0, 150)));
        t.put(66, 4, "%*.1f", r.uniform(0.2, 11.5));
        t.put(71, 4, "%*.1f", r.uniform(0.2, 10.3));
        t.put(76, 7, "%*.2f", r.uniform(1916, 1992.5));
        t.put(84, 7, "%*.2f", r.uniform(1912, 1992));
        t.put_int(92, 2, 2 + static_cast<long long>(r.uniform(0, 30)));
        for (std::size_t c : {95, 99, 103, 107}) t.put(c, 3, "%*.1f", r.uniform(0, 9.9));
    }
    const double vt = tycho_vt(r);
    const double bt = std::min(16.58, vt + std::max(-0.3, r.normal(0.6, 0.45)));
    // Either may be missing, never both.
    const double kind = r.uniform();
    if (kind >= 0.03) {
        t.put(111, 6, "%*.3f", bt);
        t.put(118, 5, "%*.3f", r.uniform(0.014, 1.9));
    }
    if (kind < 0.03 || kind >= 0.05) {
        t.put(124, 6, "%*.3f", vt);
        t.put(131, 5, "%*.3f", r.uniform(0.009, 1.4));
    }
    t.put_int(137, 3, 3 + static_cast<long long>(r.uniform(0, 996)));
    if (r.chance(0.04)) {
        t.put_int(143, 6, 1 + static_cast<long long>(r.uniform(0, 120403)));
        t.put_char(141, 'T');
    }
    t.put(153, 12, "%*.8f", ra + r.normal(0, 1e-5));
    t.put(166, 12, "%*.8f", std::max(-90.0, std::min(90.0, dec + r.normal(0, 1e-5))));
    t.put(179, 4, "%*.2f", r.uniform(0.81, 2.13));
    t.put(184, 4, "%*.2f", r.uniform(0.72, 2.36));
    t.put(189, 5, "%*.1f", r.uniform(3, 200));
    t.put(195, 5, "%*.1f", r.uniform(3, 200));
    t.put(203, 4, "%*.1f", r.uniform(-0.9, 0.9));
    return t.text();
}

std::string tycho2_supplement_record(random_source& r, long long index) {
    record_text t(122);
    t.bars({13, 15, 28, 41, 49, 57, 63, 69, 75, 81, 83, 90, 96, 103, 109, 113, 115});
    t.put_int(1, 4, 2 + index / 10 % 9527, true);
    t.put_int(6, 5, 1 + index % 12111, true);
    t.put_int(12, 1, 1);
    double ra, dec;
    sky_position(r, ra, dec);
    const bool hipparcos = r.chance(0.2);
    t.put_char(14, hipparcos ? 'H' : 'T');
    t.put(16, 12, "%*.8f", ra);
    t.put(29, 12, "%*.8f", dec);
    if (hipparcos) {
        t.put(42, 7, "%*.1f", std::round(r.normal(0, 60) * 10) / 10);
        t.put(50, 7, "%*.1f", std::round(r.normal(0, 60) * 10) / 10);
        t.put(70, 5, "%*.1f", r.uniform(0.3, 20));
        t.put(76, 5, "%*.1f", r.uniform(0.3, 20));
    }
    t.put(58, 5, "%*.1f", r.uniform(1, 200));
    t.put(64, 5, "%*.1f", r.uniform(1, 200));
    const double vt = std::max(-1.4, tycho_vt(r) - 4);
    if (hipparcos && r.chance(0.5)) {
        // Hp in the VT columns, no BT.
        t.put_char(82, 'H');
        t.put(97, 6, "%*.3f", vt);
    } else {
        const double kind = r.uniform();
        t.put_char(82, kind < 0.1 ? 'B' : kind < 0.2 ? 'V' : ' ');
        if (kind >= 0.2 || kind < 0.1) {
            t.put(84, 6, "%*.3f", vt + r.uniform(-0.2, 1.6));
            t.put(91, 5, "%*.3f", r.uniform(0.01, 0.9));
        }
        if (kind >= 0.1) {
            t.put(97, 6, "%*.3f", vt);
            t.put(104, 5, "%*.3f", r.uniform(0.01, 0.9));
        }
    }
    t.put_int(110, 3, 1 + static_cast<long long>(r.uniform(0, 998)));
    if (hipparcos) t.put_int(116, 6, 1 + static_cast<long long>(r.uniform(0, 120403)));
    return t.text();
}

void write_text(const std::filesystem::path& name, const std::string& text) { output(name).write(text); }

// Tycho-2's ReadMe as the data centre's standard lays it out, with the
// columns of its three kinds of files at their bytes.
std::string tycho2_readme_text() {
    const std::string rule(80, '-');
    const std::string heading = rule + "\n   Bytes Format Units   Label     Explanations\n" + rule + "\n";
    return "I/259           The Tycho-2 Catalogue              (made up for tests)\n" + std::string(80, '=') +
           "\n\nByte-by-byte Description of file: tyc2.dat\n" + heading +
           "   1-  4  I4    ---     TYC1      [1,9537]+= Region number\n"
           "   6- 10  I5    ---     TYC2      Running number within the region\n"
           "      12  I1    ---     TYC3      Component\n"
           "      14  A1    ---     pflag     [ PX] Mean position flag\n"
           "  16- 27  F12.8 deg     RAmdeg    []? Mean right ascension, ICRS, epoch=J2000\n"
           "  29- 40  F12.8 deg     DEmdeg    []? Mean declination, ICRS, epoch=J2000\n"
           "  42- 48  F7.1  mas/yr  pmRA      ? Proper motion in RA*cos(Dec)\n"
           "  50- 56  F7.1  mas/yr  pmDE      ? Proper motion in Dec\n"
           " 111-116  F6.3  mag     BTmag     ? BT magnitude\n"
           " 124-129  F6.3  mag     VTmag     ? VT magnitude\n"
           " 137-139  I3    ---     prox      Proximity indicator\n"
           " 143-148  I6    ---     HIP       ? Hipparcos number\n"
           " 153-164  F12.8 deg     RAdeg     Observed right ascension, ICRS\n"
           " 166-177  F12.8 deg     DEdeg     Observed declination, ICRS\n" +
           rule + "\n\nByte-by-byte Description of file: suppl_1.dat, suppl_2.dat\n" + heading +
           "   1-  4  I4    ---     TYC1      Region number\n"
           "      14  A1    ---     flag      [HT] Hipparcos or Tycho-1 data\n"
           "  16- 27  F12.8 deg     RAdeg     Right ascension, ICRS, epoch=J1991.25\n"
           "  29- 40  F12.8 deg     DEdeg     Declination, ICRS, epoch=J1991.25\n"
           "  42- 48  F7.1  mas/yr  pmRA      ? Proper motion in RA*cos(Dec)\n"
           "  50- 56  F7.1  mas/yr  pmDE      ? Proper motion in Dec\n"
           "  84- 89  F6.3  mag     BTmag     ? BT magnitude\n"
           "  97-102  F6.3  mag     VTmag     ? VT or Hp magnitude\n"
           " 116-121  I6    ---     HIP       ? Hipparcos number\n" +
           rule + "\n\nByte-by-byte Description of file: index.dat\n" + heading +
           "   1-  7  I7    ---     rec_t2    Main record of the region's first star\n"
           "   9- 14  I6    ---     rec_s1    Supplement-1 record of its first star\n"
           "  16- 21  F6.2  deg     RAmin     Smallest RA in the region\n"
           "  23- 28  F6.2  deg     RAmax     Largest RA in the region\n"
           "  30- 35  F6.2  deg     DEmin     Smallest Dec in the region\n"
           "  37- 42  F6.2  deg     DEmax     Largest Dec in the region\n" +
           rule + "\n";
}

void make_tycho2(const std::filesystem::path& folder, long long records, int parts, std::uint64_t seed, bool crlf) {
    const std::string line_break = crlf ? "\r\n" : "\n";
    random_source r(seed);
    // The data centre's parts hold 127,000 records each, the last the rest.
    const long long per_part = (records + parts - 1) / parts;
    long long index = 0;
    for (int p = 0; p < parts; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "tyc2.dat.%02d", p);
        output out(folder / name);
        for (long long i = 0; i < per_part && index < records; ++i, ++index)
            out.write(tycho2_main_record(r, index) + line_break);
    }
    const long long scale_1 = std::max(1LL, records * 17588 / 2539913), scale_2 = std::max(1LL, records * 1146 / 2539913);
    for (const auto& [name, count] : {std::pair{"suppl_1.dat", scale_1}, std::pair{"suppl_2.dat", scale_2}}) {
        output out(folder / name);
        for (long long i = 0; i < count; ++i) out.write(tycho2_supplement_record(r, i) + line_break);
    }
    // What else the folder holds, none of it a catalogue: the ReadMe in the
    // data centre's form, whose descriptions of the star files a ReadMe
    // reader would take, and the index it describes too.
    write_text(folder / "ReadMe", tycho2_readme_text());
    std::string index_text;
    for (int i = 1; i <= 20; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%7d|%6d|%6.2f|%6.2f|%6.2f|%6.2f%s", i * 100, i, 0.0, 1.0, -1.0, 1.0,
                      line_break.c_str());
        index_text += line;
    }
    write_text(folder / "index.dat", index_text);
}

void put16(unsigned char* r, std::size_t at, int v) {
    r[at] = static_cast<unsigned char>(v & 0xFF);
    r[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void put32(unsigned char* r, std::size_t at, std::int64_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

void make_ucac4(const std::filesystem::path& folder, long long records, int zones, long long fast_every,
                std::uint64_t seed) {
    std::filesystem::create_directories(folder / "u4b");
    std::filesystem::create_directories(folder / "u4i");
    random_source r(seed);
    // Each zone's share goes with its area: the cosine of its middle.
    std::vector<double> weight(static_cast<std::size_t>(zones));
    double total = 0;
    for (int z = 0; z < zones; ++z) total += weight[static_cast<std::size_t>(z)] = std::cos((-90 + (z + 0.5) * 180.0 / zones) * 0.017453292519943295);
    long long written = 0, star_number = 1000000;
    std::string fast_lines = "      rnm  zn    zrn    pmrc     pmd         RA        SPD  maga\n";
    std::vector<unsigned char> buffer;
    for (int z = 0; z < zones; ++z) {
        long long count = z + 1 == zones ? records - written
                                         : static_cast<long long>(std::llround(records * weight[static_cast<std::size_t>(z)] / total));
        count = std::max(0LL, std::min(count, records - written));
        written += count;
        char name[16];
        std::snprintf(name, sizeof name, "z%03d", z + 1);
        output out(folder / "u4b" / name);
        const std::int64_t spd_low = static_cast<std::int64_t>(648000000.0 * z / zones);
        const std::int64_t spd_high = static_cast<std::int64_t>(648000000.0 * (z + 1) / zones);
        buffer.assign(static_cast<std::size_t>(std::min(count, 100000LL)) * 78, 0);
        std::int64_t ra = 0;
        const std::int64_t ra_step = count > 0 ? 1296000000 / count : 0;
        for (long long i = 0; i < count;) {
            const long long n = std::min(count - i, 100000LL);
            for (long long k = 0; k < n; ++k, ++i) {
                unsigned char* rec = &buffer[static_cast<std::size_t>(k) * 78];
                std::memset(rec, 0, 78);
                // Along the zone in right ascension, as the zone files are.
                ra = std::min<std::int64_t>(1295999999, ra + static_cast<std::int64_t>(r.uniform() * 2 * ra_step));
                put32(rec, 0, ra);
                put32(rec, 4, spd_low + static_cast<std::int64_t>(r.uniform() * static_cast<double>(spd_high - spd_low)));
                const int magm = static_cast<int>(std::min(16.5, 15.0 - std::log(1 / (r.uniform() + 1e-12)) * 1.1) * 1000);
                const int none = 20000;
                const double kind = r.uniform();
                put16(rec, 8, kind < 0.001 ? none : magm);
                put16(rec, 10, kind < 0.0005 ? none : magm + static_cast<int>(r.normal(0, 50)));
                put16(rec, 20, 9000 + static_cast<int>(r.uniform(0, 3000)));
                put16(rec, 22, 9000 + static_cast<int>(r.uniform(0, 3000)));
                int pm_ra = static_cast<int>(r.normal(0, 80)), pm_dec = static_cast<int>(r.normal(0, 80));
                ++star_number;
                if (r.chance(1.0 / static_cast<double>(fast_every))) {
                    // One of the fastest: the motion is in u4hpm.dat.
                    char line[128];
                    std::snprintf(line, sizeof line, "%9lld %3d %6lld %7d %7d %10lld %10lld %5d\n", star_number, z + 1,
                                  i + 1, 40000 + static_cast<int>(r.uniform(0, 20000)),
                                  -30000 + static_cast<int>(r.uniform(0, 60000)), static_cast<long long>(ra),
                                  static_cast<long long>(spd_low), magm);
                    fast_lines += line;
                    pm_ra = pm_dec = 32767;
                }
                put16(rec, 24, pm_ra);
                put16(rec, 26, pm_dec);
                // APASS B and V for about half the stars.
                if (kind > 0.5 && magm < 16000) {
                    const int v = magm + static_cast<int>(r.normal(200, 150));
                    put16(rec, 46, v + static_cast<int>(r.normal(700, 450)));
                    put16(rec, 48, v);
                } else {
                    put16(rec, 46, none);
                    put16(rec, 48, none);
                }
                put16(rec, 50, none);
                put16(rec, 52, none);
                put16(rec, 54, none);
                put32(rec, 68, star_number);
                put16(rec, 72, z + 1);
                put32(rec, 74, i + 1);
            }
            out.write(buffer.data(), static_cast<std::size_t>(n) * 78);
        }
    }
    write_text(folder / "u4i" / "u4hpm.dat", fast_lines);
}

std::string readme_text(const char* title, const char* file, long long records, int length,
                        const char* columns) {
    char summary[160];
    std::snprintf(summary, sizeof summary, "%-13s%5d%11lld    The stars\n", file, length, records);
    const std::string rule(80, '-');
    return std::string(title) + "\n" + std::string(80, '=') +
           "\nFile Summary:\n" + rule + "\n FileName    Lrecl    Records    Explanations\n" + rule +
           "\nReadMe          80          .    This file\n" + summary + rule +
           "\n\nByte-by-byte Description of file: " + file + "\n" + rule +
           "\n   Bytes Format Units   Label     Explanations\n" + rule + "\n" + columns + rule + "\n";
}

// The spectral types of the catalogues, prefixes and suffixes and all.
const char* spectral_type(random_source& r) {
    static const char* const types[] = {"G5",    "K0III", "A0V", "F8V",  "M1.5Iab", "B9", "K2",
                                        "gG9",   "A2m",   "sdB", "DA",   "K0III-IV", "C6,3", ""};
    return types[r.next() % (sizeof types / sizeof types[0])];
}

void put_text(record_text& t, std::size_t column, std::size_t width, const char* text) {
    char field[64];
    std::snprintf(field, sizeof field, "%-*s", static_cast<int>(width), text);
    for (std::size_t i = 0; i < width; ++i) t.put_char(column + i, field[i]);
}

void make_hipparcos(const std::filesystem::path& folder, long long records, std::uint64_t seed) {
    write_text(folder / "ReadMe",
               readme_text("bench/1   Made-up stars in the Hipparcos main catalogue's columns", "hip_main.dat",
                           records, 450,
                           "   9- 14  I6    ---     HIP       Identifier (HIP number)\n"
                           "  42- 46  F5.2  mag     Vmag      ? Magnitude in Johnson V\n"
                           "  52- 63  F12.8 deg     RAdeg     ? alpha, degrees (ICRS, Epoch=J1991.25)\n"
                           "  65- 76  F12.8 deg     DEdeg     ? delta, degrees (ICRS, Epoch=J1991.25)\n"
                           "  80- 86  F7.2  mas     Plx       ? Trigonometric parallax\n"
                           "  88- 95  F8.2  mas/yr  pmRA      ? Proper motion mu_alpha.cos(delta), ICRS\n"
                           "  97-104  F8.2  mas/yr  pmDE      ? Proper motion mu_delta, ICRS\n"
                           " 246-251  F6.3  mag     B-V       ? Johnson B-V colour\n"
                           " 436-447  A12   ---     SpType    ? Spectral type\n"));
    output out(folder / "hip_main.dat");
    random_source r(seed);
    for (long long i = 0; i < records; ++i) {
        record_text t(450);
        t.put_char(1, 'H');
        t.put_int(9, 6, i + 1);
        double ra, dec;
        sky_position(r, ra, dec);
        // A few without a position or a magnitude, as in the catalogue.
        if (!r.chance(0.002)) {
            t.put(52, 12, "%*.8f", ra);
            t.put(65, 12, "%*.8f", dec);
            t.put(88, 8, "%*.2f", r.normal(0, 40));
            t.put(97, 8, "%*.2f", r.normal(0, 40));
        }
        if (!r.chance(0.001)) t.put(42, 5, "%*.2f", std::min(12.9, tycho_vt(r) - 2.5));
        t.put(80, 7, "%*.2f", r.uniform(0, 200));
        if (r.chance(0.98)) t.put(246, 6, "%*.3f", r.uniform(-0.3, 2.0));
        put_text(t, 436, 12, spectral_type(r));
        out.write(t.text() + "\n");
    }
}

void make_readme_catalogue(const std::filesystem::path& folder, long long records, std::uint64_t seed) {
    write_text(folder / "ReadMe",
               readme_text("bench/2   Made-up stars in narrow columns", "stars.dat", records, 76,
                           "   1-  7  I7    ---     Seq       Running number\n"
                           "   9- 20  F12.8 deg     RAdeg     Right ascension (ICRS, Epoch=J2000.0)\n"
                           "  22- 33  F12.8 deg     DEdeg     Declination (ICRS, Epoch=J2000.0)\n"
                           "  35- 42  F8.2  mas/yr  pmRA      ? Proper motion in RA, times cos(Dec)\n"
                           "  44- 51  F8.2  mas/yr  pmDE      ? Proper motion in Dec\n"
                           "  53- 58  F6.3  mag     Vmag      Visual magnitude\n"
                           "  60- 65  F6.3  mag     B-V       ? Colour\n"
                           "  67- 76  A10   ---     SpType    ? Spectral type\n"));
    output out(folder / "stars.dat");
    random_source r(seed);
    for (long long i = 0; i < records; ++i) {
        record_text t(76);
        t.put_int(1, 7, (i + 1) % 10000000);
        double ra, dec;
        sky_position(r, ra, dec);
        t.put(9, 12, "%*.8f", ra);
        t.put(22, 12, "%*.8f", dec);
        t.put(35, 8, "%*.2f", r.normal(0, 25));
        t.put(44, 8, "%*.2f", r.normal(0, 25));
        t.put(53, 6, "%*.3f", tycho_vt(r));
        if (r.chance(0.9)) t.put(60, 6, "%*.3f", r.uniform(-0.3, 2.0));
        put_text(t, 67, 10, spectral_type(r));
        out.write(t.text() + "\n");
    }
}

// The columns of Gaia DR3's gaia_source, in its order, each with how the
// generator fills it: d a double of 17 digits, f a float of 8, i a whole
// number, b a flag, n mostly null, s a word.
struct gaia_column {
    const char* name;
    char kind;
    const char* unit;
};

const gaia_column gaia_columns[] = {
    {"solution_id", 'i', ""}, {"designation", 's', ""}, {"source_id", 'i', ""}, {"random_index", 'i', ""},
    {"ref_epoch", 'e', "yr"}, {"ra", 'a', "deg"}, {"ra_error", 'f', "mas"}, {"dec", 'a', "deg"},
    {"dec_error", 'f', "mas"}, {"parallax", 'd', "mas"}, {"parallax_error", 'f', "mas"},
    {"parallax_over_error", 'f', ""}, {"pm", 'f', "mas.yr**-1"}, {"pmra", 'd', "mas.yr**-1"},
    {"pmra_error", 'f', "mas.yr**-1"}, {"pmdec", 'd', "mas.yr**-1"}, {"pmdec_error", 'f', "mas.yr**-1"},
    {"ra_dec_corr", 'f', ""}, {"ra_parallax_corr", 'f', ""}, {"ra_pmra_corr", 'f', ""}, {"ra_pmdec_corr", 'f', ""},
    {"dec_parallax_corr", 'f', ""}, {"dec_pmra_corr", 'f', ""}, {"dec_pmdec_corr", 'f', ""},
    {"parallax_pmra_corr", 'f', ""}, {"parallax_pmdec_corr", 'f', ""}, {"pmra_pmdec_corr", 'f', ""},
    {"astrometric_n_obs_al", 'i', ""}, {"astrometric_n_obs_ac", 'i', ""}, {"astrometric_n_good_obs_al", 'i', ""},
    {"astrometric_n_bad_obs_al", 'i', ""}, {"astrometric_gof_al", 'f', ""}, {"astrometric_chi2_al", 'f', ""},
    {"astrometric_excess_noise", 'f', "mas"}, {"astrometric_excess_noise_sig", 'f', ""},
    {"astrometric_params_solved", 'i', ""}, {"astrometric_primary_flag", 'b', ""},
    {"nu_eff_used_in_astrometry", 'f', "um**-1"}, {"pseudocolour", 'n', "um**-1"},
    {"pseudocolour_error", 'n', "um**-1"},
    {"ra_pseudocolour_corr", 'n', ""}, {"dec_pseudocolour_corr", 'n', ""}, {"parallax_pseudocolour_corr", 'n', ""},
    {"pmra_pseudocolour_corr", 'n', ""}, {"pmdec_pseudocolour_corr", 'n', ""},
    {"astrometric_matched_transits", 'i', ""}, {"visibility_periods_used", 'i', ""},
    {"astrometric_sigma5d_max", 'f', "mas"}, {"matched_transits", 'i', ""}, {"new_matched_transits", 'i', ""},
    {"matched_transits_removed", 'i', ""}, {"ipd_gof_harmonic_amplitude", 'f', ""},
    {"ipd_gof_harmonic_phase", 'f', "deg"}, {"ipd_frac_multi_peak", 'i', ""}, {"ipd_frac_odd_win", 'i', ""},
    {"ruwe", 'f', ""}, {"scan_direction_strength_k1", 'f', ""}, {"scan_direction_strength_k2", 'f', ""},
    {"scan_direction_strength_k3", 'f', ""}, {"scan_direction_strength_k4", 'f', ""},
    {"scan_direction_mean_k1", 'f', "deg"}, {"scan_direction_mean_k2", 'f', "deg"},
    {"scan_direction_mean_k3", 'f', "deg"}, {"scan_direction_mean_k4", 'f', "deg"}, {"duplicated_source", 'b', ""},
    {"phot_g_n_obs", 'i', ""}, {"phot_g_mean_flux", 'd', "'electron'.s**-1"},
    {"phot_g_mean_flux_error", 'f', "'electron'.s**-1"},
    {"phot_g_mean_flux_over_error", 'f', ""}, {"phot_g_mean_mag", 'g', "mag"}, {"phot_bp_n_obs", 'i', ""},
    {"phot_bp_mean_flux", 'd', "'electron'.s**-1"}, {"phot_bp_mean_flux_error", 'f', "'electron'.s**-1"},
    {"phot_bp_mean_flux_over_error", 'f', ""}, {"phot_bp_mean_mag", 'f', "mag"}, {"phot_rp_n_obs", 'i', ""},
    {"phot_rp_mean_flux", 'd', "'electron'.s**-1"}, {"phot_rp_mean_flux_error", 'f', "'electron'.s**-1"},
    {"phot_rp_mean_flux_over_error", 'f', ""}, {"phot_rp_mean_mag", 'f', "mag"}, {"phot_bp_rp_excess_factor", 'f', ""},
    {"phot_bp_n_contaminated_transits", 'i', ""}, {"phot_bp_n_blended_transits", 'i', ""},
    {"phot_rp_n_contaminated_transits", 'i', ""}, {"phot_rp_n_blended_transits", 'i', ""}, {"phot_proc_mode", 'i', ""},
    {"bp_rp", 'c', "mag"}, {"bp_g", 'f', "mag"}, {"g_rp", 'f', "mag"}, {"radial_velocity", 'n', "km.s**-1"},
    {"radial_velocity_error", 'n', "km.s**-1"}, {"rv_method_used", 'n', ""}, {"rv_nb_transits", 'n', ""},
    {"rv_nb_deblended_transits", 'n', ""}, {"rv_visibility_periods_used", 'n', ""}, {"rv_expected_sig_to_noise", 'n', ""},
    {"rv_renormalised_gof", 'n', ""}, {"rv_chisq_pvalue", 'n', ""}, {"rv_time_duration", 'n', "d"},
    {"rv_amplitude_robust", 'n', "km.s**-1"}, {"rv_template_teff", 'n', "K"},
    {"rv_template_logg", 'n', "log(cm.s**-2)"},
    {"rv_template_fe_h", 'n', "dex"}, {"rv_atm_param_origin", 'n', ""}, {"vbroad", 'n', "km.s**-1"},
    {"vbroad_error", 'n', "km.s**-1"}, {"vbroad_nb_transits", 'n', ""}, {"grvs_mag", 'n', "mag"},
    {"grvs_mag_error", 'n', "mag"}, {"grvs_mag_nb_transits", 'n', ""}, {"rvs_spec_sig_to_noise", 'n', ""},
    {"phot_variable_flag", 'v', ""}, {"l", 'd', "deg"}, {"b", 'd', "deg"}, {"ecl_lon", 'd', "deg"},
    {"ecl_lat", 'd', "deg"}, {"in_qso_candidates", 'b', ""}, {"in_galaxy_candidates", 'b', ""},
    {"non_single_star", 'i', ""}, {"has_xp_continuous", 'b', ""}, {"has_xp_sampled", 'b', ""}, {"has_rvs", 'b', ""},
    {"has_epoch_photometry", 'b', ""}, {"has_epoch_rv", 'b', ""}, {"has_mcmc_gspphot", 'b', ""},
    {"has_mcmc_msc", 'b', ""}, {"in_andromeda_survey", 'b', ""}, {"classprob_dsc_combmod_quasar", 'f', ""},
    {"classprob_dsc_combmod_galaxy", 'f', ""}, {"classprob_dsc_combmod_star", 'f', ""}, {"teff_gspphot", 'p', "K"},
    {"teff_gspphot_lower", 'p', "K"}, {"teff_gspphot_upper", 'p', "K"}, {"logg_gspphot", 'p', "log(cm.s**-2)"},
    {"logg_gspphot_lower", 'p', "log(cm.s**-2)"}, {"logg_gspphot_upper", 'p', "log(cm.s**-2)"},
    {"mh_gspphot", 'p', "dex"}, {"mh_gspphot_lower", 'p', "dex"}, {"mh_gspphot_upper", 'p', "dex"},
    {"distance_gspphot", 'p', "pc"}, {"distance_gspphot_lower", 'p', "pc"}, {"distance_gspphot_upper", 'p', "pc"},
    {"azero_gspphot", 'p', "mag"}, {"azero_gspphot_lower", 'p', "mag"}, {"azero_gspphot_upper", 'p', "mag"},
    {"ag_gspphot", 'p', "mag"}, {"ag_gspphot_lower", 'p', "mag"}, {"ag_gspphot_upper", 'p', "mag"},
    {"ebpminrp_gspphot", 'p', "mag"}, {"ebpminrp_gspphot_lower", 'p', "mag"}, {"ebpminrp_gspphot_upper", 'p', "mag"},
    {"libname_gspphot", 'l', ""},
};
static_assert(std::size(gaia_columns) == 152);

// G as Gaia's stars fall off: nearly all faint, a few percent brighter than
// 14.
double gaia_g(random_source& r) {
    const double u = r.uniform();
    return 21.0 - 18.0 * u * u * u * u * u * u;
}

// The ECSV header as the archive writes it: each column a dash, then its
// name, datatype, unit (in Gaia's spelling) and description on lines of
// their own.
std::string gaia_ecsv_header() {
    std::string h = "# %ECSV 1.0\n# ---\n# delimiter: ','\n# datatype:\n";
    for (const gaia_column& c : gaia_columns) {
        const char* type = c.kind == 'i' ? "int64" : c.kind == 'b' ? "bool" : c.kind == 's' || c.kind == 'v' || c.kind == 'l' ? "string"
                         : c.kind == 'd' || c.kind == 'a' || c.kind == 'e' ? "float64" : "float32";
        h += std::string("# -\n#   name: ") + c.name + "\n#   datatype: " + type + "\n" +
             (*c.unit ? std::string("#   unit: ") + c.unit + "\n" : std::string()) +
             "#   description: Made-up values in the column of Gaia DR3 of this name\n";
    }
    h += "# meta: !!omap\n# - {CoosysEpoch: J2016.0}\n# schema: astropy-2.0\n";
    for (std::size_t i = 0; i < std::size(gaia_columns); ++i) h += std::string(i ? "," : "") + gaia_columns[i].name;
    return h + "\n";
}

void append(std::string& row, const char* format, double v) {
    char field[64];
    const int n = std::snprintf(field, sizeof field, format, v);
    row.append(field, static_cast<std::size_t>(n));
}

void append_int(std::string& row, long long v) {
    char field[32];
    const int n = std::snprintf(field, sizeof field, "%lld", v);
    row.append(field, static_cast<std::size_t>(n));
}

void make_gaia(const std::filesystem::path& folder, long long records, int parts, int only_part, std::uint64_t seed) {
    const std::string header = gaia_ecsv_header();
    long long first = 0;
    for (int part = 0; part < parts; ++part) {
        const long long rows = records / parts + (part < records % parts);
        if (only_part >= 0 && part != only_part) {
            first += rows;
            continue;
        }
        char name[64];
        std::snprintf(name, sizeof name, "GaiaSource_%06lld-%06lld.csv", first, first + rows - 1);
        output out(folder / name);
        out.write(header);
        random_source r(seed * 1000 + static_cast<std::uint64_t>(part));
        std::string row;
        for (long long i = 0; i < rows; ++i) {
            row.clear();
            const long long source_id = 4295806720LL + (first + i) * 137438953472LL % 6917528443525046272LL;
            const bool five_parameters = r.chance(0.4), gspphot = r.chance(0.26);
            double ra, dec;
            sky_position(r, ra, dec);
            const double g = gaia_g(r);
            const bool colour = g < 20.5 || r.chance(0.3);
            for (std::size_t k = 0; k < std::size(gaia_columns); ++k) {
                if (k) row += ',';
                switch (gaia_columns[k].kind) {
                case 'i': append_int(row, k == 0 ? 1636148068921376768LL : k == 2 ? source_id : static_cast<long long>(r.uniform(0, 500))); break;
                case 's': row += "\"Gaia DR3 "; append_int(row, source_id); row += '"'; break;
                case 'e': row += "2016.0"; break;
                case 'a': append(row, "%.15g", k == 5 ? ra : dec); break;
                case 'd': if (five_parameters || r.chance(0.5)) append(row, "%.16g", r.normal(0, 10)); else row += "null"; break;
                case 'f': append(row, "%.8g", r.uniform(0, 2)); break;
                case 'g': append(row, "%.6f", g); break;
                case 'c': if (colour) append(row, "%.7f", r.uniform(-0.3, 3.5)); else row += "null"; break;
                case 'b': row += r.chance(0.5) ? "False" : "True"; break;
                case 'n': row += "null"; break;
                case 'p': if (gspphot) append(row, "%.4f", r.uniform(0, 5000)); else row += "null"; break;
                case 'v': row += "NOT_AVAILABLE"; break;
                case 'l': row += gspphot ? "MARCS" : "null"; break;
                }
            }
            row += '\n';
            out.write(row);
        }
        first += rows;
    }
}

void make_gaia_result(const std::filesystem::path& folder, long long records, std::uint64_t seed) {
    output out(folder / "result.csv");
    out.write(std::string("source_id,ra,dec,pmra,pmdec,phot_g_mean_mag,bp_rp,ref_epoch\n"));
    random_source r(seed);
    std::string row;
    for (long long i = 0; i < records; ++i) {
        row.clear();
        append_int(row, 4295806720LL + i * 137438953472LL % 6917528443525046272LL);
        double ra, dec;
        sky_position(r, ra, dec);
        row += ',';
        append(row, "%.15g", ra);
        row += ',';
        append(row, "%.15g", dec);
        row += ',';
        append(row, "%.15g", r.normal(0, 10));
        row += ',';
        append(row, "%.15g", r.normal(0, 10));
        row += ',';
        append(row, "%.6f", gaia_g(r));
        row += ',';
        if (r.chance(0.9)) append(row, "%.7f", r.uniform(-0.3, 3.5));
        row += ",2016.0\n";
        out.write(row);
    }
}

long long number_after(int& i, int argc, char** argv) {
    if (i + 1 >= argc) fail(std::string(argv[i]) + " needs a number");
    return std::atoll(argv[++i]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        fail("usage: make_catalogue_files tycho2|ucac4|hipparcos|readme|gaia|gaia-result FOLDER [--records N] "
             "[--parts P] [--part K] [--zones Z] [--fast-every K] [--seed S] [--crlf]");
    const std::string format = argv[1];
    const std::filesystem::path folder = argv[2];
    long long records = format == "tycho2" || format == "readme" ? 2539913
                        : format == "hipparcos"                   ? 118218
                        : format == "gaia"                        ? 5000000
                        : format == "gaia-result"                 ? 2500000
                                                                  : 113780093;
    int parts = 20, zones = 900, only_part = -1;
    long long fast_every = 4500000;
    std::uint64_t seed = 1;
    bool crlf = false;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--records") records = number_after(i, argc, argv);
        else if (option == "--parts") parts = static_cast<int>(number_after(i, argc, argv));
        else if (option == "--part") only_part = static_cast<int>(number_after(i, argc, argv));
        else if (option == "--zones") zones = static_cast<int>(number_after(i, argc, argv));
        else if (option == "--fast-every") fast_every = number_after(i, argc, argv);
        else if (option == "--seed") seed = static_cast<std::uint64_t>(number_after(i, argc, argv));
        else if (option == "--crlf") crlf = true;
        else fail("unknown option " + option);
    }
    if (records < 0 || parts < 1 || parts > 100 || zones < 1 || zones > 900 || fast_every < 1)
        fail("numbers out of range");
    std::filesystem::create_directories(folder);
    if (format == "tycho2") make_tycho2(folder, records, parts, seed, crlf);
    else if (format == "ucac4") make_ucac4(folder, records, zones, fast_every, seed);
    else if (format == "hipparcos") make_hipparcos(folder, records, seed);
    else if (format == "readme") make_readme_catalogue(folder, records, seed);
    else if (format == "gaia") make_gaia(folder, records, parts, only_part, seed);
    else if (format == "gaia-result") make_gaia_result(folder, records, seed);
    else fail("the format is tycho2, ucac4, hipparcos, readme, gaia or gaia-result");
    return 0;
}
