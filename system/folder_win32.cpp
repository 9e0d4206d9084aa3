// Folders over the Windows API (the ANSI calls: names are 8-bit text).
#include <windows.h>

#include "system/folder.h"

namespace tavirconv {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::size_t last_separator(const std::string& name) { return name.find_last_of("\\/:"); }

}  // namespace

path_facts look_at_path(const std::string& name, int& error) {
    error = 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD e = ::GetLastError();
        if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) error = static_cast<int>(e);
        return {};
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {path_kind::folder, 0};
    // Attributes are read from a file system: a disk file.
    return {path_kind::file, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow, true};
}

int list_folder(const std::string& name, std::vector<folder_entry>& entries) {
    entries.clear();
    WIN32_FIND_DATAA found;
    const HANDLE h = ::FindFirstFileA(join_path(name, "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = ::GetLastError();
        return e == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(e);
    }
    int error = 0;
    do {
        const std::string entry = found.cFileName;
        if (entry == "." || entry == "..") continue;
        const bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::uint64_t size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
        entries.push_back({entry, is_folder, is_folder ? 0 : size});
    } while (::FindNextFileA(h, &found));
    if (const DWORD e = ::GetLastError(); e != ERROR_NO_MORE_FILES) error = static_cast<int>(e);
    ::FindClose(h);
    return error;
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty() || is_separator(folder.back()) || folder.back() == ':') return folder + name;
    // The separator the name already uses, the system's own otherwise.
    const char separator = folder.find('\\') == std::string::npos && folder.find('/') != std::string::npos ? '/' : '\\';
    return folder + separator + name;
}

std::string folder_of(const std::string& name) {
    const std::size_t at = last_separator(name);
    if (at == std::string::npos) return ".";
    if (name[at] == ':') return name.substr(0, at + 1);
    return at == 0 ? name.substr(0, 1) : name.substr(0, at);
}

std::string base_name(const std::string& name) {
    const std::size_t at = last_separator(name);
    return at == std::string::npos ? name : name.substr(at + 1);
}

}  // namespace tavirconv
