// Tables with named columns: the Gaia archive's bulk files and query
// results, the data centre's CSV and TSV exports, and any CSV or TSV whose
// header row names a right ascension and a declination. Known by that
// header row, read after any comment lines (an ECSV header of Gaia's bulk
// files runs to tens of kilobytes, and an archive result of all 152 columns
// has a header row of nearly 3: the file is read on as far as it), or by
// a form no layout has. Each file's rows are numbered from 1, its header
// rows not counted.
#include <algorithm>
#include <cstdio>
#include <string>

#include "catalogue/catalogue_formats.h"
#include "catalogue/catalogue_input.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_source.h"
#include "catalogue/table_record.h"

namespace tavirconv {

namespace {

// The most of a file's text read for its head.
constexpr std::size_t largest_head = std::size_t{4} << 20;

// A file's text from its start, as far as its table head goes (its header
// row and the two rows after it), inflated when it is compressed; 0 or the
// system's error number.
int read_head_text(const std::string& name, std::string& text) {
    catalogue_source source;
    if (const int e = source.open(name, false); e != 0) return e;
    text.clear();
    std::size_t want = std::size_t{64} << 10;
    for (;;) {
        const std::size_t had = text.size();
        text.resize(want);
        const file_transfer t = source.fill(text.data() + had, want - had);
        text.resize(had + t.count);
        if (t.error != 0) return t.error;
        const bool whole = text.size() < want;
        if (whole || read_table_head(text, false).complete || want >= largest_head) return 0;
        want *= 2;
    }
}

// The head of a file from its probe, or from the file where the probe's
// text ends before it and could still be a table's: comment lines fill the
// probe, or a header row wider than it (a Gaia archive result of every
// column) goes on past it. No other text is read further.
table_head head_of(const file_probe& probe, std::string& storage) {
    const bool whole = probe.head.size() < probe_head_size;
    table_head head = read_table_head(probe.head, whole);
    if (whole || probe.standard_input || !head.may_go_on) return head;
    if (read_head_text(probe.name, storage) != 0) return head;
    return read_table_head(storage, storage.size() < largest_head);
}

std::string year_text(double year) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", year);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s += '0';
    return s;
}

class table_reader final : public record_reader {
public:
    explicit table_reader(table_layout layout) : layout_(std::move(layout)) {}

    record_reading read(std::string_view record, std::int32_t number, double epoch) const override {
        return read_table_record(record, layout_, number, epoch);
    }
    bool numbers_within_file() const override { return true; }
    std::vector<std::string> closing_notes(std::int64_t noted) const override {
        const auto name = [&](table_role r) { return std::string(layout_.fields[r].name); };
        // BP - RP by its column, or the band magnitudes it is the difference of.
        const std::string bp_rp =
            layout_.has(role_bp_mag) ? name(role_bp_mag) + " - " + name(role_rp_mag) : name(role_bp_rp);
        const bool relation = layout_.has_bp_rp();
        const std::string from_g = relation ? "V from " + name(role_g) + " and " + bp_rp +
                                                  " (Gaia DR3's Johnson-Cousins relation)"
                                            : name(role_g) + ", taken for V (no BP - RP)";
        const std::string in_range = "a " + bp_rp + " from -0.5 to 5.0";
        std::vector<std::string> notes;
        if (layout_.has(role_v) && !layout_.has(role_g)) {
            notes.push_back("Magnitudes: " + name(role_v));
        } else if (layout_.has(role_v)) {
            // A row's blank V is taken from its G.
            notes.push_back("Magnitudes: " + name(role_v) + ", else " + from_g);
            notes.push_back("Stars whose V is their G, without a " + name(role_v) +
                            (relation ? " or " + in_range : "") + ": " + std::to_string(noted));
        } else {
            notes.push_back("Magnitudes: " + from_g);
            if (relation) notes.push_back("Stars whose V is their G, without " + in_range + ": " + std::to_string(noted));
        }
        switch (layout_.epoch_origin) {
        case table_epoch_origin::rows:
            notes.push_back("Positions at the epoch of each row's " + name(role_epoch) +
                            (layout_.position_epoch ? ", else of " + year_text(*layout_.position_epoch) : ""));
            break;
        case table_epoch_origin::header:
            notes.push_back("Positions of epoch " + year_text(*layout_.position_epoch) + ", as the header says");
            break;
        case table_epoch_origin::names:
            notes.push_back("Positions of epoch " + year_text(*layout_.position_epoch) + ", by the columns' names");
            break;
        case table_epoch_origin::option:
            notes.push_back("Positions of epoch " + year_text(*layout_.position_epoch) + ", as given");
            break;
        }
        return notes;
    }

private:
    table_layout layout_;
};

class table final : public catalogue_format {
public:
    const char* name() const override { return "table"; }

    // A table in a form of its own that names no position is taken too, to
    // be refused in words rather than read in a layout as no stars.
    certainty recognises(const file_probe& probe) const override {
        std::string storage;
        const table_head head = head_of(probe, storage);
        return names_a_position(head) || has_a_tables_own_form(head) ? certainty::named_columns : certainty::none;
    }

    // Every file of the catalogue is read by the first one's columns, and
    // each must have the same header.
    bool prepare(const catalogue_input& input, const reading_options& options, std::unique_ptr<record_reader>& reader,
                 reading_failure& failure) const override {
        std::optional<table_layout> layout;
        std::string first_name;
        for (const catalogue_file& f : input.files) {
            if (f.format != this && f.format != nullptr) continue;
            if (f.standard_input) {
                failure = {0, f.name, "A table cannot be read from standard input: name its file."};
                return false;
            }
            std::string text;
            if (const int e = read_head_text(f.name, text); e != 0) {
                failure = {e, f.name, {}};
                return false;
            }
            const table_head head = read_table_head(text, text.size() < largest_head);
            if (!layout) {
                std::string error;
                layout = make_table_layout(head, options.position_epoch, error);
                if (!layout) {
                    failure = {0, f.name, f.name + ": " + error + "."};
                    return false;
                }
                first_name = f.name;
                continue;
            }
            const bool same_units = layout->units_row.empty() || (head.has_second && head.second_row == layout->units_row);
            if (!head.found || head.header_row != layout->header_row || !same_units) {
                failure = {0, f.name, f.name + " does not have the columns of " + first_name + "."};
                return false;
            }
        }
        if (!layout) {
            failure = {0, input.files.empty() ? std::string() : input.files.front().name, "No table to read."};
            return false;
        }
        reader = std::make_unique<table_reader>(std::move(*layout));
        return true;
    }
};

constinit const table format;

}  // namespace

extern const catalogue_format& table_format;
const catalogue_format& table_format = format;

}  // namespace tavirconv
