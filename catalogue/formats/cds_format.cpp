// Any catalogue that the data centre describes in its standard ReadMe: the
// data files that a ReadMe beside them describes, read column by column as
// its byte-by-byte description says. The SAO and PPM catalogues' own files
// stay with their layouts, and files that another format knows by their own
// bytes stay with it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "catalogue/catalogue_input.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_source.h"
#include "catalogue/cds_readme.h"
#include "catalogue/cds_record.h"
#include "system/folder.h"

namespace tavirconv {

namespace {

// A ReadMe holds some hundred kilobytes at most; a much larger file is not
// one.
constexpr std::size_t largest_readme = std::size_t{8} << 20;

// A ReadMe as it lies beside its data files.
struct readme_file {
    std::string name;  // as opened
    std::string text;
    cds_readme parsed;
};

// The ReadMe in a data file's folder; false when there is none that can be
// read as one.
bool readme_beside(const std::string& data_file, readme_file& readme) {
    const std::string folder = folder_of(data_file);
    for (const char* name : {"ReadMe", "README", "readme"}) {
        const std::string candidate = join_path(folder, name);
        int error = 0;
        if (look_at_path(candidate, error).kind != path_kind::file) continue;
        catalogue_source source;
        if (source.open(candidate, false) != 0) return false;
        // Read as it comes: a folder's every file looks at its ReadMe.
        std::string& text = readme.text;
        text.clear();
        for (;;) {
            constexpr std::size_t piece = 64 * 1024;
            const std::size_t had = text.size();
            text.resize(had + piece);
            const file_transfer t = source.fill(text.data() + had, piece);
            text.resize(had + t.count);
            if (t.error != 0 || text.size() > largest_readme) return false;
            if (t.count < piece) break;
        }
        std::string parse_error;
        if (!parse_cds_readme(text, readme.parsed, parse_error)) return false;
        readme.name = candidate;
        return true;
    }
    return false;
}

// The index of a data file's description in a ReadMe of a catalogue that
// no layout reads; -1 for none.
int description_of(const cds_readme& readme, const std::string& data_file) {
    if (is_layout_catalogue(readme)) return -1;
    const cds_file_description* d = describe_file(readme, base_name(data_file));
    return d == nullptr ? -1 : static_cast<int>(d - readme.descriptions.data());
}

std::string year_text(double year) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", year);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s += '0';
    return s;
}

class cds_reader final : public record_reader {
public:
    explicit cds_reader(cds_layout layout) : layout_(std::move(layout)) {}

    // A file with an identifier column numbers its stars by it, and a record
    // that leaves it blank by its place among the catalogue's records; a
    // file without one numbers every star by its place. A star whose
    // magnitude is not the file's first is noted, for the summary.
    record_reading read(std::string_view record, std::int32_t number, double epoch) const override {
        cds_record_facts facts;
        record_reading r{read_cds_record(record, layout_, number, epoch, facts)};
        r.numbered_by_place = facts.numbered_by_place && layout_.number.present();
        r.noted = facts.later_magnitude;
        return r;
    }
    bool numbers_by_place() const override { return !layout_.number.present(); }
    // "Vmag", or "Vmag, else V from VTmag and BTmag, else Hpmag (12 stars
    // without Vmag)" where some stars took a later one.
    std::vector<std::string> closing_notes(std::int64_t noted) const override {
        std::string magnitudes;
        for (const cds_field* m : {&layout_.v_magnitude, &layout_.vt_magnitude, &layout_.hp_magnitude}) {
            if (!m->present()) continue;
            if (!magnitudes.empty()) {
                if (noted == 0) break;
                magnitudes += ", else ";
            }
            magnitudes += m == &layout_.vt_magnitude && layout_.bt_magnitude.present()
                              ? "V from " + std::string(m->field.name) + " and " + layout_.bt_magnitude.field.name
                              : std::string(m->field.name);
        }
        if (noted > 0)
            magnitudes += " (" + std::to_string(noted) + (noted == 1 ? " star" : " stars") + " without " +
                          layout_.magnitude_label + ")";
        const char* origin = layout_.epoch_origin == cds_epoch_origin::readme_words ? "as the ReadMe says"
                             : layout_.epoch_origin == cds_epoch_origin::label       ? "by the columns' labels"
                                                                                    : "as given";
        return {"Magnitudes: " + magnitudes,
                "Positions of epoch " + year_text(layout_.position_epoch) + ", " + origin};
    }

private:
    cds_layout layout_;
};

class cds final : public catalogue_format {
public:
    const char* name() const override { return "cds"; }

    certainty recognises(const file_probe& probe) const override {
        if (probe.standard_input) return certainty::none;
        readme_file readme;
        if (!readme_beside(probe.name, readme)) return certainty::none;
        const int d = description_of(readme.parsed, probe.name);
        if (d < 0) return certainty::none;
        return has_star_roles(readme.parsed.descriptions[static_cast<std::size_t>(d)])
                   ? certainty::described
                   : certainty::described_without_stars;
    }

    // The star files among a folder's described files: the files without a
    // position or a magnitude (notes, cross-indexes) are passed over. A
    // ReadMe may describe several star files (the Hipparcos catalogue and
    // Tycho-1): the user names one.
    bool choose_files(std::vector<std::string>& names, reading_failure& failure) const override {
        readme_file beside;
        if (names.empty() || !readme_beside(names.front(), beside)) return true;
        const cds_readme& readme = beside.parsed;
        std::vector<std::string> stars;
        std::string list;
        int first = -1;
        bool several = false;
        for (const std::string& n : names) {
            const int d = description_of(readme, n);
            if (d < 0 || !has_star_roles(readme.descriptions[static_cast<std::size_t>(d)])) continue;
            if (first < 0) first = d;
            several = several || d != first;
            stars.push_back(n);
            list += (list.empty() ? "" : ", ") + base_name(n);
        }
        // None: the first file tells, when it is read, what it lacks.
        if (stars.empty()) {
            names.resize(1);
            return true;
        }
        if (several) {
            failure = {0, folder_of(names.front()),
                       "The folder holds more than one catalogue of stars: " + list + ". Name the file to convert."};
            return false;
        }
        // The data centre offers each file plain and compressed: both in one
        // folder would give every star twice.
        for (std::size_t i = 0; i < stars.size(); ++i)
            for (std::size_t j = 0; j < i; ++j) {
                const std::string a = base_name(stars[j]), b = base_name(stars[i]);
                if (!equal_ci(without_gz(a), without_gz(b))) continue;
                failure = {0, folder_of(names.front()),
                           "The folder holds the same file plain and compressed: " + a + ", " + b +
                               ". Name the one to convert, or remove the other."};
                return false;
            }
        names = std::move(stars);
        return true;
    }

    bool prepare(const catalogue_input& input, const reading_options& options, std::unique_ptr<record_reader>& reader,
                 reading_failure& failure) const override {
        // Only a file named on the command line has a folder to look in.
        for (const catalogue_file& f : input.files) {
            if (f.format != this || !f.standard_input) continue;
            failure = {0, f.name, "A catalogue described by a ReadMe cannot be read from standard input."};
            return false;
        }
        const auto first = std::find_if(input.files.begin(), input.files.end(),
                                        [&](const catalogue_file& f) { return f.format == this; });
        if (first == input.files.end()) return false;  // the scan asks only for a format of its files
        const auto no_readme = [&](const std::string& name) {
            failure = {0, name, "No ReadMe in the data centre's standard lies beside " + name + "."};
            return false;
        };
        readme_file readme;
        if (!readme_beside(first->name, readme)) return no_readme(first->name);
        const int description = description_of(readme.parsed, first->name);
        if (description < 0 && is_layout_catalogue(readme.parsed)) {
            failure = {0, first->name,
                       base_name(first->name) + " is of " + readme.parsed.designation + " (as " + readme.name +
                           " says), which this program reads in its fixed-column layout, not by its ReadMe: "
                           "convert it without --format cds."};
            return false;
        }
        if (description < 0) {
            failure = {0, first->name, readme.name + " does not describe " + base_name(first->name) + "."};
            return false;
        }
        // Every file of the catalogue is read by the first one's columns: it
        // must be described as that one is, by the same ReadMe, in whatever
        // folder it lies.
        readme_file other;
        const readme_file* described_by = &readme;
        for (const catalogue_file& f : input.files) {
            if (f.format != this) continue;
            if (folder_of(f.name) != folder_of(described_by->name)) {
                described_by = &other;
                if (!readme_beside(f.name, other)) return no_readme(f.name);
                if (other.text != readme.text) {
                    failure = {0, f.name, f.name + " is described by " + other.name + ", " + first->name + " by " +
                                              readme.name + ": convert one catalogue at a time."};
                    return false;
                }
            }
            if (description_of(described_by->parsed, f.name) != description) {
                failure = {0, f.name, f.name + " is not described as " + first->name + " is."};
                return false;
            }
        }
        std::string error;
        std::optional<cds_layout> layout =
            make_cds_layout(readme.parsed, readme.parsed.descriptions[static_cast<std::size_t>(description)],
                            options.position_epoch, error);
        if (!layout) {
            failure = {0, first->name, error};
            return false;
        }
        reader = std::make_unique<cds_reader>(std::move(*layout));
        return true;
    }
};

constinit const cds format;

}  // namespace

extern const catalogue_format& cds_format;
const catalogue_format& cds_format = format;

}  // namespace tavirconv
