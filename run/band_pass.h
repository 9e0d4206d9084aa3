// One band pass: every star of the current band, in catalogue order,
// appended to the star database file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "catalogue/catalogue_layout.h"

namespace tavirconv {

class band_groups;
class line_store;

inline constexpr std::size_t default_kept_diagnostic_text = std::size_t{16} << 20;
class window_operations;
struct scanned_catalogue;

struct pass_setting {
    window_operations& ops;
    const catalogue_layout& layout;
    double epoch;
    std::string file_name;
    // Diagnostic text up to this size is made once and written again in
    // every pass; more is made anew each time.
    std::size_t kept_diagnostic_text = default_kept_diagnostic_text;
};

class band_pass {
public:
    virtual ~band_pass() = default;
    // Appends the band's stars and adds their count to `stars_done`. The
    // diagnostics of unknown spectral letters come once per examined star
    // line, in line order; an arithmetic or I/O error ends the pass where
    // the scan meets it, after the records before it are in the file.
    virtual void write_band(double band_start, double band_width, std::int32_t& stars_done) = 0;
    // Closes what the passes left open, as the run ends after its last band
    // or at the stop key; raises the I/O error of a failed close.
    virtual void end_run() {}
};

// Asks the reader for one star after another over the whole store, and
// writes each record with a write request of its own.
std::unique_ptr<band_pass> make_straightforward_pass(const pass_setting& setting, const line_store& store);

// Replays, for each band, what one reading of the catalogue kept: the same
// records, diagnostics and errors at a fraction of the cost. The bands are
// those the catalogue was grouped by. The file stays open from the first
// band with stars to the end of the run.
std::unique_ptr<band_pass> make_scanned_pass(const pass_setting& setting, const scanned_catalogue& catalogue,
                                             const band_groups& bands);

}  // namespace tavirconv
