// Libraries opened while the program runs, for the parts that only some runs
// use: a run that never needs one does not pay for loading it, nor for the
// libraries it draws on; and on Windows, where the program's own folder
// would otherwise be searched first, a library that is never loaded cannot
// be planted there.
//
// One implementation per system: loaded_library_posix.cpp (the dynamic
// linker) and loaded_library_win32.cpp.
#pragma once

#include <string>

namespace tavirconv {

// First thing in main (WinMain): every library loaded from here on, by the
// program or by the system on its behalf, comes from the system's own
// folder, never from the program's folder or the current one. On Windows
// the DLL search is cut down to System32; on POSIX systems the dynamic
// linker never looks in those folders, and this does nothing.
void restrict_library_search();

// POSIX only (the Cairo canvas module, which the program ships itself):
//
// The folder that holds the running program's file; empty, with the reason
// in `failure`, when the system does not tell it.
std::string program_folder(std::string& failure);

// Opens the library file at `path` and returns the address of its function
// `name`. The library stays loaded until the program ends. Null on failure,
// with the system's reason in `failure`.
void* load_library_function(const std::string& path, const char* name, std::string& failure);

// Windows only (GDI+, which is part of the system):
//
// The system's own DLL `file` (a bare name such as "gdiplus.dll"), loaded
// from System32 alone whatever the search order, so that a file of that name
// elsewhere is never taken. It stays loaded until the program ends. Null on
// failure, with the system's reason in `failure`.
void* load_system_library(const wchar_t* file, std::string& failure);

// The address of the function `name` in a library from load_system_library;
// null, with the reason in `failure`, when it has none.
void* library_function(void* library, const char* name, std::string& failure);

}  // namespace tavirconv
