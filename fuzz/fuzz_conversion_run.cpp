// A whole headless run over a fuzzed catalogue, through a recording front
// end, in a temporary folder.
//
// Input: a flags byte (bit 0: PPM; bits 1-2: sorting step; bit 3: put 44
// header lines before the catalogue; bit 4: hold the stop key after a band;
// bits 5-7, when not 0: read the catalogue in small chunks, on 1 to 3
// threads, so that lines, CR LF pairs and the header fall across chunk
// boundaries and long lines are cut down), the spin position byte
// (20 + b % 215), with small chunks a byte for their size (520 + 4 b), the
// band to stop after, the epoch text up to the first LF (32 bytes at most),
// then the catalogue's bytes.
//
// Each input is run twice, through the streaming read and through the
// straightforward reader-driven pass, and both runs must end the same way
// with the same file, diagnostics and progress, and leave no other file.
// A run that completes or is stopped must have put in place the header and
// 111 + 11 x stars_done bytes in all, with every record's magnitude in the
// band of the pass that wrote it; a run that fails, at whatever step, must
// leave the existing database as it was.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database/star_database.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "recording_front_end.h"
#include "run/band_schedule.h"
#include "run/conversion_run.h"

using namespace tavirconv;

namespace {

std::filesystem::path work_folder;

void remove_work_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(work_folder, ignored);
}

// The run writes into the current directory: the work folder while one
// input runs, the fuzzer's own directory otherwise (for its input and
// crash files given by relative names).
class in_work_folder {
public:
    in_work_folder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(work_folder); }
    ~in_work_folder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

const std::string old_database = "an existing database";

struct outcome {
    run_result result;
    testing::recording_front_end ops;
    std::string file;
};

// "... Stars done: N" gives N.
std::int32_t stars_done_of(const std::string& progress) {
    const std::size_t at = progress.rfind(' ');
    FUZZ_CHECK(at != std::string::npos);
    return std::stoi(progress.substr(at + 1));
}

// The record's magnitude in tenths: its byte holds 0 to 234 for 0.0 to
// 23.4 and 236 to 255 for -2.0 to -0.1; 235 never occurs.
std::int32_t record_magnitude(const std::string& file, std::size_t record) {
    const auto b = static_cast<std::uint8_t>(file[header_size + record * record_size + 9]);
    FUZZ_CHECK(b != 235);
    return b > 235 ? b - 256 : b;
}

void check_file(const outcome& o, double sort_step, int spin) {
    const std::int32_t done = o.result.stars_done;
    FUZZ_CHECK(done >= 0);
    FUZZ_CHECK(o.file.size() == header_size + record_size * static_cast<std::size_t>(done));

    band_schedule schedule(sort_step, static_cast<double>(static_cast<extended>(spin) / 10));
    std::size_t record = 0;
    std::size_t pass = 0;
    for (;;) {
        const band b = schedule.current();
        // A pass that has no progress line is the one a failure or the stop
        // key ended; it holds the records after the last count shown.
        const bool shown = pass < o.ops.progress.size();
        const std::size_t until = shown ? static_cast<std::size_t>(stars_done_of(o.ops.progress[pass]))
                                        : static_cast<std::size_t>(done);
        FUZZ_CHECK(until >= record && until <= static_cast<std::size_t>(done));
        const band_tenths bounds = band_bounds(b.start, b.width);
        for (; record < until; ++record) {
            const std::int32_t m = record_magnitude(o.file, record);
            FUZZ_CHECK(bounds.admits(m));
        }
        ++pass;
        if (!shown || !schedule.advance()) break;
    }
    FUZZ_CHECK(record == static_cast<std::size_t>(done));
    if (o.result.ending == run_ending::completed) FUZZ_CHECK(pass == o.ops.progress.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavirconv-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    work_folder = pattern;
    std::atexit(remove_work_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::input_reader in(data, size);
    const std::uint8_t flags = in.byte();
    const bool sao = !(flags & 1);
    static constexpr toggle steps[] = {toggle::sort_tenth, toggle::sort_one, toggle::sort_three,
                                       toggle::sort_none};
    static constexpr double step_values[] = {0.1, 1.0, 3.0, 25.0};
    const int step = (flags >> 1) & 3;
    const int spin = 20 + in.byte() % 215;
    scan_setting scan;
    std::size_t kept_diagnostic_text = default_kept_diagnostic_text;
    if (const int chunked = flags >> 5; chunked != 0) {
        scan.threads = 1 + chunked % 3;
        scan.chunk_bytes = 520 + 4 * std::size_t{in.byte()};
        if (chunked >= 4) kept_diagnostic_text = 0;
    }
    const int stop_band = flags & 16 ? 1 + in.byte() % 16 : 0;
    const std::string epoch(in.text_line(32));
    std::string catalogue;
    if (flags & 8)
        for (int i = 0; i < 44; ++i) catalogue += "header\r\n";
    catalogue += in.rest();

    const in_work_folder here;
    const std::string database = database_file_name(sao ? catalogue_kind::sao : catalogue_kind::ppm);
    write_file("catalogue.txt", catalogue);

    outcome runs[2];
    for (int straightforward = 0; straightforward < 2; ++straightforward) {
        outcome& o = runs[straightforward];
        o.ops.sao = sao;
        o.ops.sao_file = o.ops.ppm_file = "catalogue.txt";
        o.ops.step = steps[step];
        o.ops.spin = spin;
        o.ops.epoch = epoch;
        o.ops.stop_after = [stop_band](int band) { return band == stop_band; };
        write_file(database, old_database);
        run_options options;
        options.straightforward = straightforward == 1;
        options.scan = scan;
        options.kept_diagnostic_text = kept_diagnostic_text;
        o.result = start_run(o.ops, options);
        o.file = read_file(database);
        // Nothing of the run's own is left beside the databases.
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            FUZZ_CHECK(name == "catalogue.txt" || name == database_file_name(catalogue_kind::sao) ||
                       name == database_file_name(catalogue_kind::ppm));
        }
    }

    const outcome& scanned = runs[0];
    const outcome& plain = runs[1];
    FUZZ_CHECK(scanned.result.ending == plain.result.ending);
    FUZZ_CHECK(scanned.result.stars_done == plain.result.stars_done);
    FUZZ_CHECK(scanned.result.error_text == plain.result.error_text);
    FUZZ_CHECK(scanned.ops.events == plain.ops.events);
    FUZZ_CHECK(scanned.file == plain.file);

    switch (scanned.result.ending) {
    case run_ending::epoch_rejected:
    case run_ending::load_failed:
        FUZZ_CHECK(scanned.file == old_database);
        break;
    case run_ending::failed:
        // Whatever failed and whenever, the database is the old one.
        FUZZ_CHECK(scanned.file == old_database);
        break;
    case run_ending::completed:
    case run_ending::stopped:
        FUZZ_CHECK(scanned.file.compare(0, header_size, build_header(sao ? catalogue_kind::sao : catalogue_kind::ppm,
                                                                       epoch)) == 0);
        check_file(scanned, step_values[step], spin);
        break;
    case run_ending::header_short:
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK((scanned.result.ending == run_ending::failed) == !scanned.result.error_text.empty());
    return 0;
}
