// Both readers over a fuzzed line store, with a fuzzed band and epoch.
//
// Input: a flags byte (bit 0: PPM layout; bit 1: band as raw doubles; bit 2:
// epoch as a raw double), 8 bytes of band start, 8 of band width, 8 of
// epoch, then the catalogue's bytes. Without the raw bits the band is
// start tenths / 10 and one of the run's widths, and the epoch a year from
// 1000 to 7553.
//
// The reader must keep its contract: it moves the cursor on by at least one
// line and never past the count, delivers only stars of the band, returns
// 1000 only at the end of the store, writes one diagnostic per star line
// with an unknown letter, and agrees with reading each line on its own,
// which must not read past the line's end.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "catalogue/line_store.h"
#include "catalogue/star_reader.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "recording_front_end.h"

using namespace tavirconv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 25) return 0;
    fuzzing::input_reader in(data, size);
    const std::uint8_t flags = in.byte();
    const catalogue_layout& layout = flags & 1 ? ppm_layout : sao_layout;
    const std::uint64_t start_bits = in.u64(), width_bits = in.u64(), epoch_bits = in.u64();
    static constexpr double widths[] = {0.1, 1.0, 3.0, 25.0, 0.1 + 1e-15, 0.0};
    const double band_start =
        flags & 2 ? fuzzing::as_double(start_bits) : static_cast<std::int16_t>(start_bits) / 10.0;
    const double band_width = flags & 2 ? fuzzing::as_double(width_bits) : widths[width_bits % 6];
    const double epoch =
        flags & 4 ? fuzzing::as_double(epoch_bits) : 1000 + static_cast<std::uint16_t>(epoch_bits) / 10.0;

    line_store store;
    store.assign(std::string(in.rest()));
    const band_tenths band = band_bounds(band_start, band_width);

    testing::recording_front_end ops;
    reader_position position{store, 0, band_start, band_width};
    std::size_t expected_diagnostics = 0;
    while (position.line_cursor < store.count()) {
        const std::int32_t before = position.line_cursor;
        catalogue_star star;
        bool raised = false;
        try {
            star = next_star(layout, position, epoch, ops);
        } catch (const run_error&) {
            raised = true;
        }
        FUZZ_CHECK(position.line_cursor > before && position.line_cursor <= store.count());

        // Every line the call examined, read on its own: the call stops at
        // the first that raises an error or lies in the band, or at the end.
        bool last_in_band = false, last_raises = false;
        star_line_reading last_reading;
        for (std::int32_t i = before; i < position.line_cursor; ++i) {
            // A copy in a block of its own size: reading past the line is
            // then reading past the block, which the address sanitizer sees.
            const std::string_view stored = store.line(i);
            const std::unique_ptr<char[]> own(new char[stored.size()]);
            std::memcpy(own.get(), stored.data(), stored.size());
            const std::string_view line(own.get(), stored.size());
            if (!layout.is_star_line(line)) continue;
            const star_line_reading r = read_star_line(line, layout, epoch);
            if (r.spectral.letter_unknown && (r.fault == fp_fault::none || r.fault_after_class))
                ++expected_diagnostics;
            const bool last = i + 1 == position.line_cursor;
            const bool in_band = r.fault == fp_fault::none && band.admits(r.star.magnitude_tenths);
            FUZZ_CHECK(last || (r.fault == fp_fault::none && !in_band));
            if (last) {
                last_raises = r.fault != fp_fault::none;
                last_in_band = in_band;
                last_reading = r;
            }
        }
        FUZZ_CHECK(raised == last_raises);
        FUZZ_CHECK(ops.diagnostics.size() == expected_diagnostics);
        if (raised) break;

        if (!last_in_band) {
            FUZZ_CHECK(star.magnitude_tenths == end_of_store);
            FUZZ_CHECK(position.line_cursor == store.count());
            continue;
        }
        const catalogue_star& r = last_reading.star;
        FUZZ_CHECK(r.magnitude_tenths == star.magnitude_tenths);
        FUZZ_CHECK(r.catalogue_number == star.catalogue_number);
        FUZZ_CHECK(r.class_code == star.class_code);
        FUZZ_CHECK(std::memcmp(&r.ra, &star.ra, sizeof star.ra) == 0);
        FUZZ_CHECK(std::memcmp(&r.dec, &star.dec, sizeof star.dec) == 0);
    }
    return 0;
}
