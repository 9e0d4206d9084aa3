// Tables with named columns, row by row: the header forms the Gaia archive
// and the data centre's catalogue service write, each rule of reading a row,
// and the Gaia DR3 relations that give V and B - V from G and BP - RP.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "catalogue/arithmetic.h"
#include "catalogue/colour_class.h"
#include "catalogue/gaia_photometry.h"
#include "catalogue/star_reader.h"
#include "catalogue/table_record.h"

namespace tavirconv {
namespace {

// ---------------------------------------------------------------------------
// The relations, against values worked by hand from the coefficients:
// G - V = -0.02704 + 0.01424 x - 0.2156 x^2 + 0.01426 x^3.

struct g_minus_v_case {
    double bp_rp;
    long double g_minus_v;  // worked by hand
    std::int32_t v_tenths_at_g10;
};

TEST(GaiaPhotometry, VFromGAndBpRpMatchesValuesWorkedByHand) {
    const g_minus_v_case cases[] = {
        {-0.49, -0.08746083474L, 101},  // just inside the blue end
        {0.0, -0.02704L, 100},
        {0.5, -0.0720375L, 101},
        {1.0, -0.21414L, 102},
        {2.0, -0.74688L, 107},
        {4.99, -3.55261758426L, 136},  // just inside the red end
    };
    for (const g_minus_v_case& c : cases) {
        SCOPED_TRACE(c.bp_rp);
        EXPECT_TRUE(gaia_bp_rp_in_range(c.bp_rp));
        EXPECT_NEAR(static_cast<double>(gaia_g_minus_v(c.bp_rp)), static_cast<double>(c.g_minus_v), 1e-12);
        fp_fault fault = fp_fault::none;
        EXPECT_EQ(gaia_v_tenths(10.0, c.bp_rp, fault), c.v_tenths_at_g10);
        EXPECT_EQ(fault, fp_fault::none);
    }
    // The ends themselves are outside the range the documentation states.
    for (const double outside : {-0.5, 5.0, -0.51, 5.01}) {
        EXPECT_FALSE(gaia_bp_rp_in_range(outside)) << outside;
        EXPECT_FALSE(gaia_b_minus_v(outside).has_value()) << outside;
        EXPECT_EQ(gaia_colour_class(outside), no_colour_class) << outside;
    }
}

// B - V: the colour at which G - V = -0.02907 - 0.02385 y - 0.2297 y^2
// - 0.001768 y^3 equals the G - V above, on the side of the turning points.
TEST(GaiaPhotometry, BMinusVFromBpRpSolvesTheBMinusVRelation) {
    struct bv_case {
        double bp_rp, b_minus_v;  // worked by hand (by bisection on the cubic)
    };
    const bv_case cases[] = {
        {-0.49, -0.4},      // beyond the blue end of the second relation
        {-0.2, -0.262717},  // blue side
        {0.0, -0.051947},   // above the second relation's greatest G - V
        {0.5, 0.383195},    {0.82, 0.681218}, {1.0, 0.844611}, {2.0, 1.705777},
        {4.99, 3.3},        // beyond its red end
    };
    for (const bv_case& c : cases) {
        SCOPED_TRACE(c.bp_rp);
        const std::optional<double> bv = gaia_b_minus_v(c.bp_rp);
        ASSERT_TRUE(bv.has_value());
        EXPECT_NEAR(*bv, c.b_minus_v, 2e-6);
    }
    // Inside both relations' reach, the colour gives back the G - V.
    for (const double x : {-0.2, -0.1, 0.5, 1.0, 1.5, 3.0}) {
        EXPECT_NEAR(static_cast<double>(gaia_g_minus_v_of_b_minus_v(*gaia_b_minus_v(x))),
                    static_cast<double>(gaia_g_minus_v(x)), 1e-12)
            << x;
    }
}

TEST(GaiaPhotometry, ClassIsTheLetterOfTheSolvedColourAcrossTheRange) {
    int compared = 0;
    for (double x = -0.499; x < 4.999; x += 0.0007) {
        const double bv = *gaia_b_minus_v(x);
        // A colour within a hair of a class boundary may round either way.
        bool near_boundary = false;
        for (const double start : {-0.31, -0.02, 0.30, 0.58, 0.81, 1.40})
            near_boundary = near_boundary || std::fabs(bv - start) < 1e-9;
        if (near_boundary) continue;
        const auto expected = colour_class(static_cast<std::int64_t>(std::floor(bv * 100000)));
        ASSERT_EQ(gaia_colour_class(x), expected) << "BP-RP " << x << " B-V " << bv;
        ++compared;
    }
    EXPECT_GT(compared, 7000);
    // Letters that the sweep must have met: O (bluest), B, A, F, G, K, M.
    EXPECT_EQ(gaia_colour_class(-0.45) >> 4, 0);
    EXPECT_EQ(gaia_colour_class(-0.2) >> 4, 1);
    EXPECT_EQ(gaia_colour_class(0.2) >> 4, 2);
    EXPECT_EQ(gaia_colour_class(0.6) >> 4, 3);
    EXPECT_EQ(gaia_colour_class(0.85) >> 4, 4);
    EXPECT_EQ(gaia_colour_class(1.3) >> 4, 5);
    EXPECT_EQ(gaia_colour_class(2.5) >> 4, 6);
}

// ---------------------------------------------------------------------------
// Header forms.

table_layout layout_of(const std::string& text, std::optional<double> epoch = std::nullopt) {
    const table_head head = read_table_head(text, true);
    std::string error;
    std::optional<table_layout> l = make_table_layout(head, epoch, error);
    EXPECT_TRUE(l.has_value()) << error;
    return l ? *l : table_layout{};
}

std::string failure_of(const std::string& text, std::optional<double> epoch = std::nullopt) {
    std::string error;
    EXPECT_FALSE(make_table_layout(read_table_head(text, true), epoch, error).has_value());
    return error;
}

double degrees(double radians) { return radians * 180 / static_cast<double>(pi); }

// A column of an ECSV header as the Gaia archive writes it: a dash, then
// the column's keys on lines of their own, and its meta deeper in.
std::string archive_column(const char* name, const char* datatype, const char* unit, const char* ucd) {
    return std::string("# -\n#   name: ") + name + "\n#   datatype: " + datatype + "\n" +
           (*unit ? std::string("#   unit: ") + unit + "\n" : std::string()) + "#   description: The " + name +
           " of a made-up source\n#   meta:\n#     ucd: " + ucd + "\n";
}

// Gaia's bulk file: ECSV comment lines (each column in the archive's block
// form, with Gaia's spellings of its units), the header row, "null" for a
// missing value, a quoted designation, each row's ref_epoch.
const std::string gaia_bulk =
    "# %ECSV 1.0\n"
    "# ---\n"
    "# delimiter: ','\n"
    "# datatype:\n" +
    archive_column("designation", "string", "", "meta.id") + archive_column("ref_epoch", "float64", "yr", "meta.ref") +
    archive_column("ra", "float64", "deg", "pos.eq.ra;meta.main") +
    archive_column("dec", "float64", "deg", "pos.eq.dec;meta.main") +
    archive_column("pmra", "float64", "mas.yr**-1", "pos.pm;pos.eq.ra") +
    archive_column("pmdec", "float64", "mas.yr**-1", "pos.pm;pos.eq.dec") +
    archive_column("phot_g_mean_mag", "float32", "mag", "phot.mag;em.opt") +
    archive_column("bp_rp", "float32", "mag", "phot.color") +
    archive_column("libname_gspphot", "string", "", "meta.note") +
    "# meta:\n"
    "#   name: gaia_source\n"
    "designation,ref_epoch,ra,dec,pmra,pmdec,phot_g_mean_mag,bp_rp,libname_gspphot\n";

TEST(TableHeader, GaiaBulkFileReadsByItsEcsvHeader) {
    const table_layout l = layout_of(gaia_bulk);
    EXPECT_EQ(l.separator, ',');
    EXPECT_EQ(l.column[role_ra], 2);
    EXPECT_EQ(l.column[role_dec], 3);
    EXPECT_EQ(l.column[role_epoch], 1);
    EXPECT_EQ(l.column[role_g], 6);
    EXPECT_EQ(l.column[role_bp_rp], 7);
    EXPECT_FALSE(l.has(role_v));
    EXPECT_EQ(l.epoch_origin, table_epoch_origin::rows);
    EXPECT_EQ(l.pm_ra_mas, 1);
    // Nothing after bp_rp is looked at.
    EXPECT_EQ(l.role_of_column.size(), 8u);
}

// The unit an ECSV header gives a column; empty for none.
std::string unit_given(const table_head& head, std::string_view name) {
    for (const auto& [n, u] : head.units)
        if (n == name) return u;
    return {};
}

// Each way an ECSV header writes its columns gives the same units; the
// keys of a column's meta and the words of its description are no unit.
TEST(TableHeader, EcsvColumnsGiveTheirUnitsInEachForm) {
    struct form_case {
        const char* what;
        std::string columns;
        const char* pmra_unit;
    };
    const form_case cases[] = {
        {"the Gaia archive's: a dash, then the keys, the meta deeper in",
         archive_column("source_id", "int64", "", "meta.id") + archive_column("ra", "float64", "deg", "pos.eq.ra") +
             "# -\n#   name: pmra\n#   datatype: float64\n#   unit: mas.yr**-1\n"
             "#   description: Motion, unit: none\n#   meta:\n#     unit: deg\n",
         "mas.yr**-1"},
        {"astropy's flow style",
         "# - {name: source_id, datatype: int64}\n# - {name: ra, unit: deg, datatype: float64}\n"
         "# - {name: pmra, unit: mas / yr, datatype: float64, description: 'unit: deg'}\n",
         "mas / yr"},
        {"the archive's, with comment lines of blanks and tabs alone among the keys",
         archive_column("source_id", "int64", "", "meta.id") + "#\t\n" + archive_column("ra", "float64", "deg", "pos.eq.ra") +
             "# -\n# \t \n#   name: pmra\n#\t\n#   unit: mas.yr**-1\n",
         "mas.yr**-1"},
        {"block style, the name on the dash's line",
         "# - name: source_id\n#   datatype: int64\n# - name: ra\n#   unit: deg\n"
         "# - name: pmra\n#   datatype: float64\n#   unit: mas.yr**-1\n",
         "mas.yr**-1"},
    };
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "# %ECSV 1.0\n# ---\n# delimiter: ','\n# datatype:\n" + c.columns +
                                 "# meta: !!omap\n# - {name: none, unit: rad}\n"
                                 "source_id,ra,dec,pmra,phot_g_mean_mag\n";
        const table_head head = read_table_head(text, true);
        EXPECT_EQ(unit_given(head, "source_id"), "");
        EXPECT_EQ(unit_given(head, "ra"), "deg");
        EXPECT_EQ(unit_given(head, "pmra"), c.pmra_unit);
        EXPECT_EQ(unit_given(head, "none"), "");
        const table_layout l = layout_of(text, 2016.0);
        EXPECT_EQ(l.pm_ra_mas, 1);
        EXPECT_EQ(l.ra_unit, table_angle_unit::degrees);
    }
}

// A head cut short says whether more of the text could still make it a
// table's, so that only such a text is read further than its probe.
TEST(TableHeader, AHeadCutShortSaysWhetherMoreMayMakeItATables) {
    std::string wide = "solution_id,designation,source_id,random_index,ref_epoch,ra,ra_error,dec";
    while (wide.size() < 3000) wide += ",astrometric_column";
    wide += ",phot_g_mean_mag\n1,2,3\n";
    // Records of a binary format: separators among other bytes, some of them
    // control bytes, none a line break.
    std::string binary(300, 'a');
    for (std::size_t i = 0; i < binary.size(); i += 5) binary[i] = i % 7 == 0 ? ',' : '\x02';
    struct cut_case {
        const char* what;
        std::string text;
        std::size_t cut;
        bool found, may_go_on;
    };
    const cut_case cases[] = {
        {"in the comment lines", gaia_bulk, 200, false, true},
        {"at the end of a comment line", "# a\n# b\n# c\n", 8, false, true},
        {"in a header row wider than the cut", wide, 1024, false, true},
        {"in a header row after a byte-order mark", "\xEF\xBB\xBF" + wide, 1024, false, true},
        {"in a header row begun after comment lines", "# a\nra", 6, false, true},
        {"in a line of text without a separator", std::string(2000, 'x'), 1024, false, false},
        {"in binary records", binary, 200, false, false},
        {"under a header row", "ra,dec,Vmag\n1,2,3\n4,5,6\n", 20, true, false},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.what);
        const table_head head = read_table_head(std::string_view(c.text).substr(0, c.cut), false);
        EXPECT_FALSE(head.complete);
        EXPECT_EQ(head.found, c.found);
        EXPECT_EQ(head.may_go_on, c.may_go_on);
    }
    EXPECT_TRUE(names_a_position(read_table_head(gaia_bulk, true)));
    EXPECT_TRUE(names_a_position(read_table_head(wide, true)));
}

// The data centre's TSV: comment lines with the coordinate system's epoch,
// the header row, a row of units and a row of dashes.
const std::string service_tsv =
    "#\n"
    "#   VizieR Astronomical Server vizier.cds.unistra.fr\n"
    "#\n"
    "#Coosys\tJ2000_1991.250:\teq_FK5 J2000\n"
    "#INFO\t-out.max=50\t\n"
    "\n"
    "#Column\tRAJ2000\t(A11)\tRight ascension\t[ucd=pos.eq.ra;meta.main]\n"
    "RAJ2000\tDEJ2000\tVmag\tB-V\tpmRA\tpmDE\tSpType\n"
    "\"h:m:s\"\t\"d:m:s\"\tmag\tmag\tarcsec/yr\tarcsec/yr\t\n"
    "-----------\t-----------\t-----\t------\t-------\t-------\t------------\n";

// The same with a comment line and a blank line between the header row
// and the units row.
const std::string service_tsv_commented = [] {
    std::string t = service_tsv;
    const std::size_t units = t.find("\"h:m:s\"");
    return t.insert(units, "# rows of the table follow\n\n");
}();

TEST(TableHeader, ServiceTsvTakesUnitsAndTheCoordinateSystemsEpoch) {
    for (const std::string& text : {service_tsv, service_tsv_commented}) {
        const table_layout l = layout_of(text);
        EXPECT_EQ(l.separator, '\t');
        EXPECT_EQ(l.ra_unit, table_angle_unit::sexagesimal);
        EXPECT_EQ(l.dec_unit, table_angle_unit::sexagesimal);
        EXPECT_EQ(l.pm_ra_mas, 1000);
        EXPECT_EQ(l.pm_dec_mas, 1000);
        // The header's epoch comes before the J2000 the names would give.
        EXPECT_EQ(l.epoch_origin, table_epoch_origin::header);
        EXPECT_DOUBLE_EQ(*l.position_epoch, 1991.25);
        EXPECT_EQ(l.units_row, "\"h:m:s\"\t\"d:m:s\"\tmag\tmag\tarcsec/yr\tarcsec/yr\t");
    }
}

TEST(TableHeader, EpochComesFromTheOptionTheNamesOrNowhere) {
    // An archive result without ref_epoch: refused unless given.
    const std::string result = "ra,dec,phot_g_mean_mag\n1,2,3\n";
    EXPECT_NE(failure_of(result).find("--position-epoch"), std::string::npos);
    const table_layout given = layout_of(result, 2016.0);
    EXPECT_EQ(given.epoch_origin, table_epoch_origin::option);
    // The service's J2000 columns, without other word of an epoch.
    const table_layout j2000 = layout_of("RAJ2000,DEJ2000,Vmag\n");
    EXPECT_EQ(j2000.epoch_origin, table_epoch_origin::names);
    EXPECT_DOUBLE_EQ(*j2000.position_epoch, 2000);
    // A table that says its epoch is read at its own, whatever is given;
    // the given one stands in for a row without its ref_epoch.
    const table_layout own = layout_of(gaia_bulk, 2000.0);
    EXPECT_EQ(own.epoch_origin, table_epoch_origin::rows);
    EXPECT_DOUBLE_EQ(*own.position_epoch, 2000.0);
    EXPECT_EQ(layout_of("RAJ2000,DEJ2000,Vmag\n", 1991.25).epoch_origin, table_epoch_origin::names);
}

// The service's computed positions, carried to J2000.0 by the motions, are
// read where the table has no other position columns, at J2000.0 whatever
// the header or a row says of the catalogue's own.
TEST(TableHeader, TheServicesComputedPositionsAreOfJ2000) {
    struct computed_case {
        const char* what;
        std::string text;
        int ra_column;
        table_epoch_origin origin;
        double epoch;
    };
    const computed_case cases[] = {
        {"alone", "_RAJ2000,_DEJ2000,Vmag\n", 0, table_epoch_origin::names, 2000},
        {"under the catalogue's coordinate system of epoch 1991.25",
         "#Coosys\tH_1991.250:\tICRS\n_RAJ2000\t_DEJ2000\tHIP\tVmag\n", 0, table_epoch_origin::names, 2000},
        {"beside each row's epoch of the catalogue's own", "_RAJ2000,_DEJ2000,ref_epoch,Gmag\n", 0,
         table_epoch_origin::names, 2000},
        {"beside the catalogue's own, which win", "_RAJ2000,_DEJ2000,RA_ICRS,DE_ICRS,Gmag\n", 2,
         table_epoch_origin::option, 2016},
    };
    for (const computed_case& c : cases) {
        SCOPED_TRACE(c.what);
        const table_layout l = layout_of(c.text, 2016.0);
        EXPECT_EQ(l.column[role_ra], c.ra_column);
        EXPECT_EQ(l.column[role_dec], c.ra_column + 1);
        EXPECT_EQ(l.epoch_origin, c.origin);
        EXPECT_DOUBLE_EQ(*l.position_epoch, c.epoch);
    }
    // They are among the names a refusal lists.
    EXPECT_NE(failure_of("id,x,y,Vmag\n").find("RAdeg and DEdeg, _RAJ2000 and _DEJ2000)"), std::string::npos);
}

TEST(TableHeader, RefusesTablesItCannotRead) {
    EXPECT_NE(failure_of("id,x,y,Vmag\n").find("no right ascension"), std::string::npos);
    EXPECT_NE(failure_of("ra,dec,parallax\n", 2016.0).find("no magnitude"), std::string::npos);
    EXPECT_NE(failure_of("ra\tdec\tVmag\nrad\trad\tmag\n---\t---\t---\n", 2016.0).find("\"rad\""), std::string::npos);
    EXPECT_NE(failure_of("ra\tdec\tVmag\tpmra\ndeg\tdeg\tmag\tkm/s\n---\t---\t---\t---\n", 2016.0).find("km/s"),
              std::string::npos);
    // A unit in the archive's block form is the column's own.
    EXPECT_NE(failure_of("# %ECSV 1.0\n# ---\n# delimiter: ','\n# datatype:\n" +
                             archive_column("ra", "float64", "rad", "pos.eq.ra") + "ra,dec,phot_g_mean_mag\n",
                         2016.0)
                  .find("\"rad\""),
              std::string::npos);
    EXPECT_FALSE(names_a_position(read_table_head("SAO-layout star catalogue, synthetic\n", true)));
    EXPECT_FALSE(names_a_position(read_table_head("ra dec Vmag\n", true)));
}

// The forms that only a table has, whatever its header row names; every
// other text is a table only by the names of a position.
TEST(TableHeader, FormsOfTheirOwnAreTablesThoughTheyNameNoPosition) {
    const std::string names = "RAICRS\tDEICRS\tHIP\tVmag\n";
    struct form_case {
        const char* what;
        std::string text;
        bool own_form;
    };
    const form_case cases[] = {
        {"ECSV", "# %ECSV 1.0\n# ---\n# datatype:\n# - {name: source_id, datatype: int64}\nsource_id\n1\n", true},
        {"ECSV without a header row", "# %ECSV 1.0\n# ---\n", true},
        {"ECSV after a byte-order mark", "\xEF\xBB\xBF# %ECSV 1.0\nsource_id\n", true},
        {"the service's units and dashes rows", names + "deg\tdeg\t\tmag\n-----\t-----\t---\t---\n1\t2\t3\t4\n", true},
        {"a units row of tabs alone", names + "\t\t\t\n-----\t-----\t---\t---\n", true},
        {"a comment among them", names + "# units\ndeg\tdeg\t\tmag\n-----\t-----\t---\t---\n", true},
        {"fewer dash groups than columns", names + "deg\tdeg\t\tmag\n-----\t-----\n", false},
        {"dashes under a comma-separated row", "RAICRS,DEICRS\ndeg,deg\n-----,-----\n", false},
        {"no units row", names + "-----\t-----\t---\t---\n1\t2\t3\t4\n", false},
        {"%ECSV further down", "# made by hand\n# %ECSV 1.0\nsource_id\n", false},
        {"a layout's text", "SAO-layout star catalogue, synthetic\n-----\n     1 00 00 00.000\n", false},
    };
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.what);
        const table_head head = read_table_head(c.text, true);
        EXPECT_EQ(has_a_tables_own_form(head), c.own_form);
        EXPECT_FALSE(names_a_position(head));
        // Taken as a table, such a text is refused in words.
        if (c.own_form) {
            EXPECT_FALSE(failure_of(c.text, 2016.0).empty());
        }
    }
    // Cut short under a tab-separated header row naming no position, the
    // form may still come.
    EXPECT_TRUE(read_table_head(std::string_view(cases[3].text).substr(0, names.size() + 4), false).may_go_on);
    EXPECT_FALSE(read_table_head(std::string_view("ra\tdec\tVmag\n10\t"), false).may_go_on);
    // Binary records whose bytes happen to hold a tab and line breaks are
    // read no further.
    EXPECT_FALSE(read_table_head(std::string_view("\x01\x02\t\x03\n\x04\x05\n\x06"), false).may_go_on);
}

// ---------------------------------------------------------------------------
// Rows.

struct row_case {
    const char* what;
    std::string row;
    std::int32_t magnitude_tenths;  // 999: rejected
    const char* failed_field;       // when rejected
    double ra_degrees, dec_degrees;  // when read
    std::uint8_t class_code;
    bool noted;
};

void check_rows(const table_layout& l, const std::vector<row_case>& cases, double epoch) {
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.what);
        const record_reading r = read_table_record(c.row, l, 7, epoch);
        ASSERT_FALSE(r.passed_over);
        EXPECT_EQ(r.reading.star.magnitude_tenths, c.magnitude_tenths);
        if (c.magnitude_tenths == conversion_failed) {
            ASSERT_NE(r.reading.failed_field, nullptr);
            EXPECT_STREQ(r.reading.failed_field->name, c.failed_field);
            continue;
        }
        EXPECT_EQ(r.reading.failed_field, nullptr);
        EXPECT_EQ(r.reading.star.catalogue_number, 7);
        EXPECT_NEAR(degrees(r.reading.star.ra), c.ra_degrees, 1e-9);
        EXPECT_NEAR(degrees(r.reading.star.dec), c.dec_degrees, 1e-9);
        EXPECT_EQ(r.reading.star.class_code, c.class_code);
        EXPECT_EQ(r.noted, c.noted);
        // The plain scan of the row gives the same, bit for bit.
        const record_reading plain = read_table_record_plainly(c.row, l, 7, epoch);
        EXPECT_TRUE(same_reading(r.reading, plain.reading));
    }
}

constexpr std::uint8_t letter(int n) { return static_cast<std::uint8_t>(n * 0x10 + 0x0F); }

TEST(TableRows, GaiaBulkRows) {
    const table_layout l = layout_of(gaia_bulk);
    // Each row at its own epoch; the run's epoch is the rows', so no motion.
    check_rows(l,
               {
                   {"G and BP-RP give V: 10 + 0.21414", "\"Gaia DR3 1\",2016.0,10.5,-20.25,5,7,10.0,1.0,MARCS",
                    102, nullptr, 10.5, -20.25, letter(5), false},
                   {"a quoted field with a comma", "\"Gaia DR3, 2\",2016.0,11.5,21.25,null,null,8.0,0.5,\"A,B\"", 81,
                    nullptr, 11.5, 21.25, letter(3), false},
                   {"missing colour: V is G, and noted", "\"Gaia DR3 3\",2016.0,12.5,-22.25,1,2,15.04,null,null", 150,
                    nullptr, 12.5, -22.25, no_colour_class, true},
                   {"colour outside the range", "\"Gaia DR3 4\",2016.0,13.5,-23.25,1,2,12.0,5.2,null", 120, nullptr,
                    13.5, -23.25, no_colour_class, true},
                   {"a faint row reads as faint", "\"Gaia DR3 5\",2016.0,14.5,0,1,2,20.7,1.0,null", 209, nullptr, 14.5,
                    0, letter(5), false},
                   {"no position", "\"Gaia DR3 6\",2016.0,null,0,1,2,12,1,null", 999, "ra", 0, 0, 0, false},
                   {"declination out of range", "\"Gaia DR3 7\",2016.0,1,91,1,2,12,1,null", 999, "dec", 0, 0, 0, false},
                   {"no magnitude", "\"Gaia DR3 8\",2016.0,1,2,1,2,null,1,null", 999, "phot_g_mean_mag", 0, 0, 0,
                    false},
                   {"row cut short", "\"Gaia DR3 9\",2016.0,1,2", 999, "phot_g_mean_mag", 0, 0, 0, false},
                   {"no epoch and none stated", "\"Gaia DR3 10\",null,1,2,1,2,12,1,null", 999, "ref_epoch", 0, 0, 0,
                    false},
               },
               2016.0);
}

TEST(TableRows, EachRowMovesFromItsOwnEpoch) {
    const table_layout l = layout_of(gaia_bulk);
    // 3600000 mas a year north over 1 year and over 2 years.
    const record_reading a = read_table_record("x,2015.0,10,0,0,3600000,8,1,x", l, 1, 2016.0);
    const record_reading b = read_table_record("x,2014.0,10,0,0,3600000,8,1,x", l, 1, 2016.0);
    EXPECT_NEAR(degrees(a.reading.star.dec), 1.0, 1e-9);
    EXPECT_NEAR(degrees(b.reading.star.dec), 2.0, 1e-9);
    // pmra is on the sky (x cos Dec already): at Dec 60 it moves RA twice as far.
    const record_reading c = read_table_record("x,2015.0,10,60,3600000,0,8,1,x", l, 1, 2016.0);
    EXPECT_NEAR(degrees(c.reading.star.ra), 12.0, 1e-9);
}

TEST(TableRows, ArchiveResultInTheQuerysOrderWithEmptyValues) {
    const table_layout l = layout_of("phot_g_mean_mag,bp_rp,dec,source_id,pmdec,ra,pmra\n", 2016.0);
    check_rows(l,
               {
                   {"read by name, not place", "10.0,2.0,-5.5,123456789012345678,0,200.25,0", 107, nullptr, 200.25,
                    -5.5, letter(6), false},
                   {"empty colour and motions", "9.96,,-5.5,1,,200.25,", 100, nullptr, 200.25, -5.5, no_colour_class,
                    true},
               },
               2016.0);
}

TEST(TableRows, ServiceTsvRowsAndTheRowsAroundThem) {
    const table_layout l = layout_of(service_tsv);
    check_rows(l,
               {
                   {"sexagesimal, spectral type first",
                    "06 45 08.92\t-16 42 58.0\t-1.46\t 0.00\t -0.546\t -1.223\tA0m...", -15, nullptr,
                    101.28716666666667, -16.716111111111111, 0x20, false},
                   {"blank type: the class from B-V", "00 00 00.00\t+01 30 00.0\t 9.10\t 1.50\t\t\t", 91, nullptr,
                    0.0, 1.5, letter(6), false},
                   {"negative zero degrees", "12 00 00.00\t-00 30 00.0\t 5.0\t\t\t\t", 50, nullptr, 180.0, -0.5,
                    no_colour_class, false},
                   {"blank magnitude", "12 00 00.00\t-00 30 00.0\t     \t\t\t\t", 999, "Vmag", 0, 0, 0, false},
               },
               1991.25);
    // The arcsec a year, at the header's epoch: one year on, 1.223 arcsec south.
    const record_reading moved =
        read_table_record("06 45 08.92\t-16 42 58.0\t-1.46\t 0.00\t 0\t -1.223\tA0m", l, 1, 1992.25);
    EXPECT_NEAR(degrees(moved.reading.star.dec), -16.716111111111111 - 1.223 / 3600, 1e-9);
    // Comments, blank lines, the header, units and dashes rows are passed over.
    for (const std::string& passed :
         {std::string("#Coosys\tJ2000:\teq_FK5 J2000"), std::string(), std::string("   "), l.header_row, l.units_row,
          std::string("-----------\t-----------\t-----\t------\t-------\t-------\t------------")})
        EXPECT_TRUE(read_table_record(passed, l, 1, 2000).passed_over) << passed;
}

TEST(TableRows, ServiceCsvWithVAndSpectralType) {
    const table_layout l = layout_of("RAJ2000,DEJ2000,Vmag,SpType,B-V\n");
    check_rows(l,
               {
                   {"type over colour", "101.287155,-16.716116,-1.46,A1V,1.5", -15, nullptr, 101.287155, -16.716116,
                    0x20 | 0x01, false},
                   {"colour where no type", "1,2,3.04,,1.5", 30, nullptr, 1, 2, letter(6), false},
               },
               2000);
}

// A byte-order mark, as spreadsheet programs write it, is no part of the
// head, and the file's first row that it stands before is passed over.
TEST(TableRows, AByteOrderMarkBeforeAFilesFirstRowIsPassedOver) {
    for (const std::string& text : {gaia_bulk, service_tsv, std::string("ra,dec,phot_g_mean_mag\n")}) {
        const std::string marked = "\xEF\xBB\xBF" + text;
        SCOPED_TRACE(text.substr(0, 20));
        const table_head head = read_table_head(marked, true);
        const table_head plain = read_table_head(text, true);
        EXPECT_EQ(head.header_row, plain.header_row);
        EXPECT_EQ(head.ecsv, plain.ecsv);
        EXPECT_EQ(head.separator, plain.separator);
        const table_layout l = layout_of(marked, 2016.0);
        EXPECT_TRUE(read_table_record(marked.substr(0, marked.find('\n')), l, 1, 2016.0).passed_over);
    }
}

// Without a column of BP - RP, the difference of the band magnitudes, as
// Gaia DR3 gives bp_rp: phot_bp_mean_mag - phot_rp_mean_mag.
TEST(TableRows, BpRpFromTheBandMagnitudes) {
    const table_layout l = layout_of("source_id,ra,dec,phot_g_mean_mag,phot_bp_mean_mag,phot_rp_mean_mag,ruwe\n", 2016.0);
    EXPECT_TRUE(l.has_bp_rp());
    check_rows(l,
               {
                   {"11.25 - 10.25 is 1.0: V = 10 + 0.21414", "1,10,20,10.0,11.25,10.25,1.0", 102, nullptr, 10, 20,
                    letter(5), false},
                   {"no RP: V is G, and noted", "2,10,20,10.0,11.25,,1.0", 100, nullptr, 10, 20, no_colour_class, true},
                   {"the difference outside the range", "3,10,20,10.0,16.0,10.5,1.0", 100, nullptr, 10, 20,
                    no_colour_class, true},
                   {"a band that is no number", "4,10,20,10.0,x,10.25,1.0", 999, "phot_bp_mean_mag", 0, 0, 0, false},
               },
               2016.0);
    // The service's names; a column of BP - RP comes first; one band alone
    // gives none.
    EXPECT_TRUE(layout_of("RA_ICRS,DE_ICRS,Gmag,BPmag,RPmag\n", 2016.0).has(role_bp_mag));
    const table_layout both = layout_of("ra,dec,phot_g_mean_mag,phot_bp_mean_mag,phot_rp_mean_mag,bp_rp\n", 2016.0);
    EXPECT_EQ(both.column[role_bp_rp], 5);
    EXPECT_FALSE(both.has(role_bp_mag));
    EXPECT_FALSE(layout_of("ra,dec,phot_g_mean_mag,phot_bp_mean_mag\n", 2016.0).has_bp_rp());
}

// A table of V and G: a row's blank V is taken from its G, as in a table
// without V; a row without either is rejected.
TEST(TableRows, ABlankVIsTakenFromG) {
    const table_layout l = layout_of("RA_ICRS,DE_ICRS,Vmag,Gmag,BP-RP\n", 2016.0);
    check_rows(l,
               {
                   {"V given", "10,20,5.5,5.3,1.0", 55, nullptr, 10, 20, letter(5), false},
                   {"V blank: from G and BP-RP", "10,20,,10.0,1.0", 102, nullptr, 10, 20, letter(5), false},
                   {"V blank, no BP-RP: V is G, and noted", "10,20,,8.0,", 80, nullptr, 10, 20, no_colour_class,
                    true},
                   {"no magnitude at all", "10,20,,,1.0", 999, "Vmag", 0, 0, 0, false},
                   {"V no number", "10,20,x,8.0,1.0", 999, "Vmag", 0, 0, 0, false},
                   {"V blank, G no number", "10,20,,x,1.0", 999, "Gmag", 0, 0, 0, false},
               },
               2016.0);
}

// The vectorised field scan against the plain one, over rows of random
// fields, separators in quotes and rows of every length.
TEST(TableRows, VectorisedScanEqualsThePlainOne) {
    const table_layout l = layout_of(gaia_bulk);
    std::mt19937 random(25);
    const char* pieces[] = {"1", "12.5", "-3", "null", "", "\"a,b\"", "\"x\"\"y\"", "2016.0", "99999", "1e3", " 7 "};
    for (int i = 0; i < 20000; ++i) {
        std::string row;
        const int fields = static_cast<int>(random() % 12);
        for (int f = 0; f < fields; ++f) {
            if (f > 0) row += ',';
            row += pieces[random() % std::size(pieces)];
        }
        const record_reading a = read_table_record(row, l, 3, 2016.0);
        const record_reading b = read_table_record_plainly(row, l, 3, 2016.0);
        ASSERT_EQ(a.passed_over, b.passed_over) << row;
        ASSERT_TRUE(same_reading(a.reading, b.reading)) << row;
        ASSERT_EQ(a.noted, b.noted) << row;
    }
}

}  // namespace
}  // namespace tavirconv
