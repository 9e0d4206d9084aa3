// UCAC4: binary zone files of 78-byte records (u4b/z001 to z900), known by
// their names and a size of whole records, and the motions of the fastest
// stars in u4hpm.dat (u4i/), loaded before the zones are read.
#include <string>

#include "catalogue/catalogue_input.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/ucac4_record.h"
#include "system/folder.h"

namespace tavirconv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "z001" to "z900", as the data centre names them, optionally with ".gz".
bool is_zone_name(std::string_view name) {
    if (name.ends_with(".gz") || name.ends_with(".GZ")) name.remove_suffix(3);
    if (name.size() != 4 || (name[0] != 'z' && name[0] != 'Z')) return false;
    if (!is_digit(name[1]) || !is_digit(name[2]) || !is_digit(name[3])) return false;
    const int zone = (name[1] - '0') * 100 + (name[2] - '0') * 10 + (name[3] - '0');
    return zone >= 1 && zone <= 900;
}

class ucac4_reader final : public record_reader {
public:
    record_reading read(std::string_view record, std::int32_t number, double epoch) const override {
        return read_ucac4_record(reinterpret_cast<const unsigned char*>(record.data()), number, &fast_, epoch);
    }
    std::vector<std::string> closing_notes(std::int64_t noted) const override {
        if (noted == 0) return {};
        return {"Stars at their J2000 position, their motion not found in u4hpm.dat: " + std::to_string(noted)};
    }

    ucac4_fast_motions fast_;
};

class ucac4 final : public catalogue_format {
public:
    const char* name() const override { return "ucac4"; }
    // A zone file whose text is whole records. Compressed, its last member
    // gives the text's size.
    certainty recognises(const file_probe& probe) const override {
        const std::string name = base_name(probe.name);
        if (probe.standard_input || !is_zone_name(name)) return certainty::none;
        const bool gzip = name.ends_with(".gz") || name.ends_with(".GZ");
        const std::optional<std::uint64_t> text_size =
            gzip ? (probe.gzip_header ? probe.gzip_text_size : std::nullopt) : std::optional(probe.size);
        return text_size && *text_size % ucac4_record_size == 0 ? certainty::by_content : certainty::by_name;
    }
    std::size_t record_size() const override { return ucac4_record_size; }
    const char* files_folder() const override { return "u4b"; }
    const column_field* torn_record() const override { return &ucac4_torn_record; }
    std::string rejected_text(std::string_view record) const override {
        return ucac4_record_text(reinterpret_cast<const unsigned char*>(record.data()), record.size());
    }
    // u4hpm.dat beside the first zone file or in the sibling u4i/ folder, if
    // there is one.
    bool prepare(const catalogue_input& input, const reading_options&, std::unique_ptr<record_reader>& reader,
                 reading_failure& failure) const override {
        auto r = std::make_unique<ucac4_reader>();
        for (const catalogue_file& f : input.files) {
            if (f.standard_input || f.format != this) continue;
            const std::string folder = folder_of(f.name);
            for (const std::string& candidate :
                 {join_path(folder, "u4hpm.dat"), join_path(join_path(join_path(folder, ".."), "u4i"), "u4hpm.dat")}) {
                int error = 0;
                if (look_at_path(candidate, error).kind != path_kind::file) continue;
                if (const int e = load_ucac4_fast_motions(candidate, r->fast_); e != 0) {
                    failure = {e, candidate, {}};
                    return false;
                }
                break;
            }
            break;
        }
        reader = std::move(r);
        return true;
    }
};

constinit const ucac4 format;

}  // namespace

extern const catalogue_format& ucac4_format;
const catalogue_format& ucac4_format = format;

}  // namespace tavirconv
