// What a catalogue's names stand for: the files that are read, in order, as
// one catalogue, and the format of each.
//
// A name is a file or a folder. A folder's files of its format are read in
// byte-wise name order; the folder may be a catalogue's own, whose files are
// in a folder of their own within it (UCAC4/ and its u4b/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue_reader.h"

namespace tavirconv {

struct catalogue_file {
    std::string name;  // as opened, and as messages and reports show it
    bool standard_input = false;
    // Null until known: standard input, and a file that could not be looked
    // at, are told by their first chunk.
    const catalogue_format* format = nullptr;
    std::uint64_t size = 0;  // bytes on disk; 0 when not known
};

struct catalogue_input {
    std::vector<catalogue_file> files;
    // Whether the catalogue's size is known, for the reading's progress.
    bool sizes_known = true;
};

// Finds the files. `asked` is the format asked for, or null to find it by
// content; `kind` is the run's, whose layout reads a text file of no other
// format. "-" names standard input when `dash_is_standard_input`. Returns
// true, or false with the failure of a name that cannot be read as asked (a
// folder that cannot be listed or that holds no file of a known format, a
// file of a folder that cannot be read, a file not in the format of the
// others, files that are not one catalogue). A name of no file at all is left
// for the reading to fail on.
bool find_catalogue_files(const std::vector<std::string>& names, const catalogue_format* asked, catalogue_kind kind,
                          bool dash_is_standard_input, catalogue_input& out, reading_failure& failure);

// The file names of the two star databases, which a folder's files never
// include: they are this program's output, never a catalogue.
bool is_star_database_name(const std::string& base_name);

}  // namespace tavirconv
