// Folders, as the converter reads them: what a name is, and what a folder
// holds.
//
// One header, one implementation per system (folder_posix.cpp,
// folder_win32.cpp). Names are 8-bit text, used unchanged, relative to the
// current directory; failures come back as the system's own error number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavirconv {

enum class path_kind { missing, file, folder };

struct path_facts {
    path_kind kind = path_kind::missing;
    std::uint64_t size = 0;  // bytes, for a file
    // A file on disk, which can be read more than once; not a pipe or a
    // device, whose bytes a first look would take.
    bool regular = false;
};

// What the name stands for. A name that cannot be looked at counts as
// missing; `error` then holds why (0 when it simply does not exist).
path_facts look_at_path(const std::string& name, int& error);

struct folder_entry {
    std::string name;  // without the folder
    bool is_folder = false;
    std::uint64_t size = 0;  // bytes, for a file
};

// The entries of a folder, "." and ".." left out, in no particular order.
// Returns 0 or the system's error number.
int list_folder(const std::string& name, std::vector<folder_entry>& entries);

// `folder` and `name` joined with the system's separator, unless `folder`
// ends in one already.
std::string join_path(const std::string& folder, const std::string& name);

// The folder part of a file's name ("." when it has none), and the name
// without it.
std::string folder_of(const std::string& name);
std::string base_name(const std::string& name);

}  // namespace tavirconv
