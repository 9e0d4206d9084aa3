// Tycho-2: the main catalogue (tyc2.dat, in 20 parts at the data centre) and
// its supplements, known by their first line's length and separators. A
// star's number is its record's place in the whole catalogue.
#include "catalogue/catalogue_reader.h"
#include "catalogue/tycho2_record.h"

namespace tavirconv {

namespace {

class tycho2_reader final : public record_reader {
public:
    record_reading read(std::string_view record, std::int32_t number, double epoch) const override {
        return {read_tycho2_record(record, number, epoch)};
    }
    bool numbers_by_place() const override { return true; }
};

class tycho2 final : public catalogue_format {
public:
    const char* name() const override { return "tycho2"; }
    certainty recognises(const file_probe& probe) const override {
        return tycho2_kind_of(probe.first_line()) ? certainty::by_content : certainty::none;
    }
    bool prepare(const catalogue_input&, const reading_options&, std::unique_ptr<record_reader>& reader,
                 reading_failure&) const override {
        reader = std::make_unique<tycho2_reader>();
        return true;
    }
};

constinit const tycho2 format;

}  // namespace

extern const catalogue_format& tycho2_format;
const catalogue_format& tycho2_format = format;

}  // namespace tavirconv
