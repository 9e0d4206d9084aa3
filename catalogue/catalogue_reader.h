// What every catalogue format is to the converter: how its files are
// recognised, how a file divides into records, what the catalogue needs
// besides its files, and how one record reads into a star or is rejected.
//
// Each format is one file in catalogue/formats/ and one line of the table in
// catalogue_formats.cpp; nothing else names a format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_layout.h"
#include "catalogue/catalogue_star.h"
#include "catalogue/star_reader.h"

namespace tavirconv {

struct catalogue_input;

// How sure a format is that a file is one of its own. The surest wins.
enum class certainty {
    none,
    // Its name is the format's, and little else: enough to count among a
    // folder's files once another file there has told the format.
    by_name,
    fallback,  // a text file of no other format: the layout of the run's kind
    // A description beside it names it, but as a file without stars (an
    // index, notes): above the fallback, so that alone it is refused in
    // words that say what it lacks; in a folder it tells the format only
    // where no other file does, so that the folder's own format wins.
    described_without_stars,
    // A text table whose header row names its columns, a right ascension
    // and a declination among them: above the layouts' fallback only, so
    // that no file that a description or its own bytes tell changes.
    named_columns,
    // A description beside it names it (a ReadMe): below the formats that
    // know a file by its own bytes, so that no file they read changes.
    described,
    by_content,  // its first bytes, or its name and size, are the format's
};

// What can be learnt of a file before it is read.
struct file_probe {
    std::string name;  // as opened
    std::uint64_t size = 0;  // bytes on disk; 0 when not known
    // The first bytes of its text, inflated when it is compressed by its
    // header.
    std::string head;
    // 0, or the error that inflating the head met: a text format's file that
    // cannot be read.
    int head_error = 0;
    // Whether it starts with a gzip member's header, and then the size that
    // its last member gives of itself (of the text, modulo 2^32).
    bool gzip_header = false;
    std::optional<std::uint64_t> gzip_text_size;
    // Standard input, or a text known by its first bytes alone: nothing is
    // looked at by its name.
    bool standard_input = false;
    // One of a folder's files: a format takes it only for its content.
    bool in_folder = false;
    catalogue_kind kind = catalogue_kind::sao;

    // Its first line, without its break.
    std::string_view first_line() const;
};

// The settings that reading a catalogue takes.
struct reading_options {
    catalogue_kind kind = catalogue_kind::sao;
    // The epoch of the catalogue's positions, for a catalogue that does not
    // say; none when not given.
    std::optional<double> position_epoch;
};

// Why a catalogue could not be made ready to read: the system's error
// number and the file it concerns, or a message that says it in words.
struct reading_failure {
    int error = 0;
    std::string name;
    std::string message;
};

// What one record gave.
struct record_reading {
    star_line_reading reading;
    // The star is counted in the format's closing note (UCAC4: a motion that
    // was to come from u4hpm.dat and did not).
    bool noted = false;
    // No star record, passed over without a word (a header or comment line).
    bool passed_over = false;
    // Its number is its record's place, as numbers_by_place() says of every
    // record (a ReadMe's catalogue whose record leaves its identifier blank).
    bool numbered_by_place = false;
};

// The reading of one catalogue's records, made once its format is known and
// whatever else it needs is loaded. Read by several threads at once.
class record_reader {
public:
    virtual ~record_reader() = default;
    // Reads one record: a line without its break, or a record of the
    // format's size. `number` is the record's running number within its
    // file, from 1 (within its chunk where numbers_by_place() or
    // numbers_within_file(), and then, for the latter, counting only the
    // records not passed over).
    virtual record_reading read(std::string_view record, std::int32_t number, double epoch) const = 0;
    // Whether every star's catalogue number is its record's place among all
    // the catalogue's records: the scan adds the place of the record's
    // chunk.
    virtual bool numbers_by_place() const { return false; }
    // Whether a star's catalogue number is its record's place among its
    // file's records, those passed over (headers, comments) not counted: the
    // scan adds the count of the file's records before the record's chunk.
    virtual bool numbers_within_file() const { return false; }
    // What the closing summary says of the reading, given how many kept stars
    // were noted.
    virtual std::vector<std::string> closing_notes(std::int64_t noted) const {
        (void)noted;
        return {};
    }
};

class catalogue_format {
public:
    virtual ~catalogue_format() = default;
    // Its name for --format.
    virtual const char* name() const = 0;
    virtual certainty recognises(const file_probe& probe) const = 0;

    // How a file divides into records: lines (0), or records of this size.
    virtual std::size_t record_size() const { return 0; }
    // Lines at the start of the catalogue that are never examined.
    virtual std::int32_t header_lines() const { return 0; }
    // Whether a NUL byte ends the text, as it ends a fixed-column layout's.
    virtual bool nul_ends_text() const { return false; }
    // Whether the files of a catalogue of several are read side by side (no
    // header lines, no NUL: only their merge has an order).
    virtual bool files_side_by_side() const { return true; }
    // Whether reports of rejected records name the file even when the
    // catalogue is one file.
    virtual bool names_files() const { return true; }
    // What a star record is called in the closing summary: "lines" or
    // "records".
    virtual const char* record_word() const { return record_size() != 0 ? "records" : "lines"; }
    // In a catalogue's own folder, the folder that holds its files.
    virtual const char* files_folder() const { return nullptr; }
    // A fixed-column layout, which the reading through the line store takes;
    // null for every other format.
    virtual const catalogue_layout* layout() const { return nullptr; }
    // How a report names the last record of a file that ends before the
    // record is whole (formats of fixed-size records).
    virtual const column_field* torn_record() const { return nullptr; }
    // How a rejected record is shown in a report: a line as it is, a binary
    // record in hexadecimal.
    virtual std::string rejected_text(std::string_view record) const { return std::string(record); }

    // Of a folder's files that it takes, the ones that make its catalogue;
    // false with the failure when they make none, or more than one.
    virtual bool choose_files(std::vector<std::string>& names, reading_failure& failure) const {
        (void)names;
        (void)failure;
        return true;
    }
    // Loads what the catalogue needs besides its files and makes its reader;
    // false with the failure when that cannot be done.
    virtual bool prepare(const catalogue_input& input, const reading_options& options,
                         std::unique_ptr<record_reader>& reader, reading_failure& failure) const = 0;
};

}  // namespace tavirconv
