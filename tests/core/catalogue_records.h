// Builds Tycho-2 records and UCAC4 zone records, for tests.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/tycho2_record.h"
#include "catalogue/ucac4_record.h"

namespace tavirconv::testing {

// A Tycho-2 main record (206 bytes); fields right-aligned in their columns,
// blank where empty.
struct tycho2_main_fields {
    char pflag = ' ';
    std::string mean_ra = "10.00000000", mean_dec = "20.00000000";
    std::string pm_ra = "100.0", pm_dec = "-50.0";
    std::string bt = "8.500", vt = "8.000";
    std::string ra = "10.00001000", dec = "20.00001000";
};

// A supplement record (122 bytes).
struct tycho2_supplement_fields {
    char flag = 'H';
    std::string ra = "30.00000000", dec = "-40.00000000";
    std::string pm_ra = "10.0", pm_dec = "20.0";
    char mflag = ' ';
    std::string bt = "5.600", vt = "5.000";
};

inline void put_text(std::string& line, std::size_t column, std::size_t width, const std::string& text) {
    const std::string t = text.size() < width ? std::string(width - text.size(), ' ') + text : text.substr(0, width);
    line.replace(column - 1, width, t);
}

inline void put_bars(std::string& line, std::initializer_list<std::size_t> columns) {
    for (const std::size_t c : columns) line[c - 1] = '|';
}

inline std::string tycho2_main_line(const tycho2_main_fields& f) {
    std::string line(tycho2_main_length, ' ');
    put_bars(line, {13, 15, 28, 41, 49, 57, 61, 65, 70, 75, 83, 91, 94, 98, 102, 106, 110, 117, 123, 130, 136, 140,
                    142, 152, 165, 178, 183, 188, 194, 200, 202});
    put_text(line, 1, 12, "0001 00008 1");
    line[13] = f.pflag;
    put_text(line, 16, 12, f.mean_ra);
    put_text(line, 29, 12, f.mean_dec);
    put_text(line, 42, 7, f.pm_ra);
    put_text(line, 50, 7, f.pm_dec);
    put_text(line, 58, 3, "68");
    put_text(line, 111, 6, f.bt);
    put_text(line, 124, 6, f.vt);
    put_text(line, 137, 3, "999");
    put_text(line, 153, 12, f.ra);
    put_text(line, 166, 12, f.dec);
    put_text(line, 203, 4, "-0.2");
    return line;
}

inline std::string tycho2_supplement_line(const tycho2_supplement_fields& f) {
    std::string line(tycho2_supplement_length, ' ');
    put_bars(line, {13, 15, 28, 41, 49, 57, 63, 69, 75, 81, 83, 90, 96, 103, 109, 113, 115});
    put_text(line, 1, 12, "0001 00013 1");
    line[13] = f.flag;
    put_text(line, 16, 12, f.ra);
    put_text(line, 29, 12, f.dec);
    put_text(line, 42, 7, f.pm_ra);
    put_text(line, 50, 7, f.pm_dec);
    line[81] = f.mflag;
    put_text(line, 84, 6, f.bt);
    put_text(line, 97, 6, f.vt);
    put_text(line, 110, 3, "781");
    return line;
}

// A ReadMe of Tycho-2 in the data centre's form, as the catalogue ships it:
// byte-by-byte descriptions of the main catalogue and the supplements, whose
// columns a ReadMe reader takes for stars, and of the index, which holds no
// star.
inline std::string tycho2_readme() {
    const std::string rule(80, '-');
    const auto description = [&](const std::string& files, const std::string& rows) {
        return "Byte-by-byte Description of file: " + files + "\n" + rule +
               "\n   Bytes Format Units   Label     Explanations\n" + rule + "\n" + rows + rule + "\n\n";
    };
    return "I/259     The Tycho-2 Catalogue, written for a test\n" + std::string(80, '=') + "\n\n" +
           description("tyc2.dat", "  16- 27  F12.8 deg     RAmdeg    []? Mean right ascension, ICRS, epoch=J2000\n"
                                   "  29- 40  F12.8 deg     DEmdeg    []? Mean declination, ICRS, epoch=J2000\n"
                                   "  42- 48  F7.1  mas/yr  pmRA      ? Proper motion in RA*cos(Dec)\n"
                                   "  50- 56  F7.1  mas/yr  pmDE      ? Proper motion in Dec\n"
                                   " 111-116  F6.3  mag     BTmag     ? BT magnitude\n"
                                   " 124-129  F6.3  mag     VTmag     ? VT magnitude\n"
                                   " 143-148  I6    ---     HIP       ? Hipparcos number\n"
                                   " 153-164  F12.8 deg     RAdeg     Observed right ascension, ICRS\n"
                                   " 166-177  F12.8 deg     DEdeg     Observed declination, ICRS\n") +
           description("suppl_1.dat, suppl_2.dat",
                       "  16- 27  F12.8 deg     RAdeg     Right ascension, ICRS, epoch=J1991.25\n"
                       "  29- 40  F12.8 deg     DEdeg     Declination, ICRS, epoch=J1991.25\n"
                       "  84- 89  F6.3  mag     BTmag     ? BT magnitude\n"
                       "  97-102  F6.3  mag     VTmag     ? VT or Hp magnitude\n") +
           description("index.dat", "   1-  7  I7    ---     rec_t2    Main record of the region's first star\n"
                                    "   9- 14  I6    ---     rec_s1    Supplement-1 record of its first star\n"
                                    "  16- 21  F6.2  deg     RAmin     Smallest RA in the region\n"
                                    "  23- 28  F6.2  deg     RAmax     Largest RA in the region\n"
                                    "  30- 35  F6.2  deg     DEmin     Smallest Dec in the region\n"
                                    "  37- 42  F6.2  deg     DEmax     Largest Dec in the region\n");
}

// A UCAC4 record's fields, in the file's units.
struct ucac4_fields {
    std::int32_t ra = 36000000;    // mas: 10 degrees
    std::int32_t spd = 396000000;  // mas: Dec +20 degrees
    std::int32_t magm = 12345, maga = 12400;  // millimag
    std::int32_t pm_ra = 1000, pm_dec = -500;  // 0.1 mas a year
    std::int32_t apass_b = 13000, apass_v = 12500;
    std::int32_t star = 2000001;  // rnm
};

inline std::string ucac4_record(const ucac4_fields& f) {
    std::string r(ucac4_record_size, '\0');
    const auto put = [&r](std::size_t at, std::int64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) r[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(0, f.ra, 4);
    put(4, f.spd, 4);
    put(8, f.magm, 2);
    put(10, f.maga, 2);
    put(24, f.pm_ra, 2);
    put(26, f.pm_dec, 2);
    put(46, f.apass_b, 2);
    put(48, f.apass_v, 2);
    for (std::size_t at : {50u, 52u, 54u}) put(at, 20000, 2);
    put(68, f.star, 4);
    return r;
}

}  // namespace tavirconv::testing
