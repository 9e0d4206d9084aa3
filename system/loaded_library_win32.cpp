// Libraries loaded on Windows: from System32 alone.
#include <windows.h>

#include <string>

#include "system/loaded_library.h"

namespace tavirconv {

namespace {

// The system's words for error `code`, with its number.
std::string system_reason(DWORD code) {
    char* text = nullptr;
    const DWORD n = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason(text != nullptr ? text : "", n);
    ::LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                               reason.back() == '.'))
        reason.pop_back();
    return (reason.empty() ? std::string("error") : reason) + " (" + std::to_string(code) + ")";
}

}  // namespace

void restrict_library_search() {
    // Not the program's folder, not the current folder, not PATH: what
    // Windows loads for the program from here on (the DLLs of GDI+, of the
    // common dialogs, of a shell extension) comes from System32.
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void* load_system_library(const wchar_t* file, std::string& failure) {
    // LOAD_LIBRARY_SEARCH_SYSTEM32 holds for the DLLs that this one imports
    // as well.
    HMODULE library = ::LoadLibraryExW(file, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) {
        const DWORD code = ::GetLastError();
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, file, -1, nullptr, 0, nullptr, nullptr);
        std::string name(n > 0 ? static_cast<std::size_t>(n) - 1 : 0, '\0');
        if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, file, -1, name.data(), n, nullptr, nullptr);
        failure = name + " cannot be loaded from the system folder: " + system_reason(code);
    }
    return library;
}

void* library_function(void* library, const char* name, std::string& failure) {
    FARPROC function = ::GetProcAddress(static_cast<HMODULE>(library), name);
    if (function == nullptr) failure = std::string("no function ") + name + ": " + system_reason(::GetLastError());
    return reinterpret_cast<void*>(function);
}

}  // namespace tavirconv
