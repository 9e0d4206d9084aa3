// The catalogue formats the converter reads, and the one place where a
// file's format, and whether it is compressed, are decided.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "catalogue/catalogue_input.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_source.h"

namespace tavirconv {

// Every format, in the order --format lists them.
std::span<const catalogue_format* const> catalogue_formats();

// The format of this --format name; null for none (and for "auto").
const catalogue_format* format_named(std::string_view name);
// "sao, ppm, ..., or auto": the names --format takes.
std::string format_names_text();

// The bytes of a file's text that a probe holds.
inline constexpr std::size_t probe_head_size = 1024;

// The format surest of the file, or null when none takes it.
const catalogue_format* detect_format(const file_probe& probe);
// The same for a text known only by its first bytes, as standard input is:
// what the file itself, or a file beside it, would tell is not looked at.
const catalogue_format* detect_text_format(const catalogue_file& file, catalogue_kind kind, std::string_view head);

// How a file of the format is opened: a binary format's file is compressed
// when its name ends in ".gz", a text format's when it starts with a gzip
// member's header.
catalogue_source::compression compression_of(const catalogue_format& format, std::string_view name);

// Looks at a named file for detect_format(): its size, its head (inflated
// when its header says gzip), and the size its last gzip member gives.
// Returns 0 or the system's error number of opening or reading the file;
// an error of its inflated text is the probe's head_error.
int probe_file(const std::string& name, file_probe& probe);

}  // namespace tavirconv
