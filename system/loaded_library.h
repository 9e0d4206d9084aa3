// Libraries opened while the program runs, for the parts that only some runs
// use: a run that never needs one does not pay for loading it, nor for the
// libraries it draws on.
//
// POSIX only (loaded_library_posix.cpp): on Windows what those parts need is
// part of the system.
#pragma once

#include <string>

namespace tavirconv {

// The folder that holds the running program's file; empty, with the reason
// in `failure`, when the system does not tell it.
std::string program_folder(std::string& failure);

// Opens the library file at `path` and returns the address of its function
// `name`. The library stays loaded until the program ends. Null on failure,
// with the system's reason in `failure`.
void* load_library_function(const std::string& path, const char* name, std::string& failure);

}  // namespace tavirconv
