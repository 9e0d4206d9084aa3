// The SAO and PPM catalogues in their fixed-column layouts: text whose first
// 44 lines are never examined, a NUL ending the text, every other line that
// is long enough a star line. A text file of no other format is read in the
// layout of the run's kind.
#include "catalogue/catalogue_reader.h"

namespace tavirconv {

namespace {

class layout_format final : public catalogue_format {
public:
    constexpr layout_format(const char* name, catalogue_kind kind, const catalogue_layout& layout)
        : name_(name), kind_(kind), layout_(layout) {}

    const char* name() const override { return name_; }
    // Among a folder's files any file may be one, when the format is asked
    // for; alone, a file is one when no other format takes it.
    certainty recognises(const file_probe& probe) const override {
        if (probe.in_folder) return certainty::by_name;
        return probe.kind == kind_ ? certainty::fallback : certainty::none;
    }
    std::int32_t header_lines() const override { return first_examined_line; }
    bool nul_ends_text() const override { return true; }
    bool files_side_by_side() const override { return false; }
    bool names_files() const override { return false; }
    const catalogue_layout* layout() const override { return &layout_; }
    bool prepare(const catalogue_input&, const reading_options&, std::unique_ptr<record_reader>& reader,
                 reading_failure&) const override {
        reader = make_layout_reader(layout_);
        return true;
    }

private:
    const char* name_;
    catalogue_kind kind_;
    const catalogue_layout& layout_;
};

// Constant: other files' objects may ask for a format before this file's
// objects are made.
constinit const layout_format sao{"sao", catalogue_kind::sao, sao_layout};
constinit const layout_format ppm{"ppm", catalogue_kind::ppm, ppm_layout};

}  // namespace

extern const catalogue_format& sao_format;
extern const catalogue_format& ppm_format;
const catalogue_format& sao_format = sao;
const catalogue_format& ppm_format = ppm;

}  // namespace tavirconv
