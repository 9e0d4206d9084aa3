#include "catalogue/catalogue_formats.h"

#include <algorithm>
#include <array>

#include "catalogue/line_splitter.h"
#include "system/file.h"
#include "system/folder.h"

namespace tavirconv {

// Each format's one object, in its own file.
extern const catalogue_format& sao_format;
extern const catalogue_format& ppm_format;
extern const catalogue_format& tycho2_format;
extern const catalogue_format& ucac4_format;
extern const catalogue_format& cds_format;
extern const catalogue_format& table_format;

std::span<const catalogue_format* const> catalogue_formats() {
    static const std::array<const catalogue_format*, 6> table = {
        &sao_format,
        &ppm_format,
        &tycho2_format,
        &ucac4_format,
        &cds_format,
        &table_format,
    };
    return table;
}

const catalogue_format* format_named(std::string_view name) {
    for (const catalogue_format* f : catalogue_formats())
        if (name == f->name()) return f;
    return nullptr;
}

std::string format_names_text() {
    std::string text;
    for (const catalogue_format* f : catalogue_formats()) text += std::string(f->name()) + ", ";
    return text + "or auto";
}

const catalogue_format* detect_format(const file_probe& probe) {
    const catalogue_format* best = nullptr;
    certainty surest = certainty::none;
    for (const catalogue_format* f : catalogue_formats()) {
        const certainty c = f->recognises(probe);
        if (c > surest) {
            surest = c;
            best = f;
        }
    }
    return best;
}

const catalogue_format* detect_text_format(const catalogue_file& file, catalogue_kind kind, std::string_view head) {
    file_probe probe;
    probe.name = file.name;
    // Known by its bytes alone, as standard input is.
    probe.standard_input = true;
    probe.kind = kind;
    probe.head = head.substr(0, probe_head_size);
    return detect_format(probe);
}

catalogue_source::compression compression_of(const catalogue_format& format, std::string_view name) {
    if (format.record_size() == 0) return catalogue_source::compression::by_header;
    return name.ends_with(".gz") || name.ends_with(".GZ") ? catalogue_source::compression::gzip
                                                          : catalogue_source::compression::none;
}

std::string_view file_probe::first_line() const {
    const char* end = find_line_end(head.data(), head.data() + head.size());
    return std::string_view(head.data(), static_cast<std::size_t>(end - head.data()));
}

int probe_file(const std::string& name, file_probe& probe) {
    probe.name = name;
    int error = 0;
    {
        file f = file::open_for_reading(name, error);
        if (error != 0) return error;
        std::int64_t size = 0;
        if (const int e = f.size(size); e != 0) return e;
        probe.size = static_cast<std::uint64_t>(size);
        unsigned char header[gzip_header_size] = {};
        const file_transfer t = f.read(header, sizeof header);
        if (t.error != 0) return t.error;
        probe.gzip_header = is_gzip_header(header, t.count);
        probe.gzip_text_size.reset();
        unsigned char tail[4] = {};
        // The smallest member: its header, an empty deflate block and the
        // trailer.
        constexpr std::uint64_t smallest_member = 18;
        if (probe.gzip_header && probe.size >= smallest_member && f.seek(size - 4) == 0 && f.read(tail, 4).count == 4)
            probe.gzip_text_size = tail[0] | tail[1] << 8 | tail[2] << 16 | std::uint64_t{tail[3]} << 24;
    }
    catalogue_source source;
    if (const int e = source.open(name, false); e != 0) return e;
    probe.head.resize(probe_head_size);
    const file_transfer t = source.fill(probe.head.data(), probe.head.size());
    probe.head.resize(t.count);
    probe.head_error = t.error;
    return 0;
}

}  // namespace tavirconv
