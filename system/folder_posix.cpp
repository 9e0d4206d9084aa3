// Folders over POSIX calls.
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include "system/folder.h"

namespace tavirconv {

path_facts look_at_path(const std::string& name, int& error) {
    struct stat s {};
    error = 0;
    if (::stat(name.c_str(), &s) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) error = errno;
        return {};
    }
    if (S_ISDIR(s.st_mode)) return {path_kind::folder, 0};
    return {path_kind::file, static_cast<std::uint64_t>(s.st_size), S_ISREG(s.st_mode)};
}

int list_folder(const std::string& name, std::vector<folder_entry>& entries) {
    entries.clear();
    DIR* dir = ::opendir(name.c_str());
    if (dir == nullptr) return errno;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (e == nullptr) {
            error = errno;
            break;
        }
        const std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        // The entry's own kind and size, through a link to where it leads.
        struct stat s {};
        if (::stat(join_path(name, entry).c_str(), &s) != 0) {
            // A link that leads nowhere is a file that cannot be read.
            entries.push_back({entry, false, 0});
            continue;
        }
        entries.push_back({entry, S_ISDIR(s.st_mode), static_cast<std::uint64_t>(s.st_size)});
    }
    ::closedir(dir);
    return error;
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string folder_of(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

std::string base_name(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace tavirconv
