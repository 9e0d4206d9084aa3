#include "catalogue/cds_readme.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tavirconv {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (is_blank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool starts_with_ci(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(s[i]) != lower(prefix[i])) return false;
    return true;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> tokens(std::string_view s, std::string_view separators = " \t") {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && separators.find(s[i]) != std::string_view::npos) ++i;
        std::size_t j = i;
        while (j < s.size() && separators.find(s[j]) == std::string_view::npos) ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

bool blank_line(std::string_view line) { return trim(line).empty(); }

// A rule of dashes or equals signs across the page.
bool rule_line(std::string_view line) {
    const std::string_view t = trim(line);
    return t.size() >= 10 && std::all_of(t.begin(), t.end(), [&](char c) { return c == t[0]; }) &&
           (t[0] == '-' || t[0] == '=');
}

bool indented(std::string_view line) { return !line.empty() && is_blank(line[0]); }

bool description_heading(std::string_view line) { return starts_with_ci(trim(line), "byte-by-byte description"); }

// Fortran formats as the ReadMes write them: an optional repeat count, the
// letter, the width and, for reals, the decimals ("66I3", "F13.10").
bool valid_format(std::string_view f) {
    std::size_t i = 0;
    while (i < f.size() && is_digit(f[i])) ++i;
    if (i == f.size() || std::string_view("AIFEDG").find(f[i]) == std::string_view::npos) return false;
    ++i;
    const std::size_t width_start = i;
    while (i < f.size() && is_digit(f[i])) ++i;
    if (i == width_start) return false;
    if (i < f.size() && f[i] == '.') {
        ++i;
        const std::size_t decimals_start = i;
        while (i < f.size() && is_digit(f[i])) ++i;
        if (i == decimals_start) return false;
    }
    return i == f.size();
}

// Byte numbers beyond this are no data file's.
constexpr std::size_t largest_byte = 1'000'000;

bool read_number(std::string_view s, std::size_t& i, std::size_t& value) {
    const std::size_t start = i;
    value = 0;
    while (i < s.size() && is_digit(s[i])) {
        if (value <= largest_byte) value = value * 10 + static_cast<std::size_t>(s[i] - '0');
        ++i;
    }
    return i > start && value >= 1 && value <= largest_byte;
}

void skip_blanks(std::string_view s, std::size_t& i) {
    while (i < s.size() && is_blank(s[i])) ++i;
}

std::string_view next_token(std::string_view s, std::size_t& i) {
    skip_blanks(s, i);
    const std::size_t start = i;
    while (i < s.size() && !is_blank(s[i])) ++i;
    return s.substr(start, i - start);
}

// The symbols that may open an explanation: "*" (a note), "[limits]" or
// "]limits[", an order sign ("+", "-", "+=", "-="), then "?" or "?=value"
// (the value may be blank, or the value stands for none).
void read_explanation_symbols(cds_column& c) {
    const std::string_view e = c.explanation;
    std::size_t i = 0;
    for (int round = 0; round < 4 && i < e.size(); ++round) {
        if (e[i] == '*') {
            ++i;
        } else if (e[i] == '[' || e[i] == ']') {
            const std::size_t close = e.find(e[i] == '[' ? ']' : '[', i + 1);
            if (close == std::string_view::npos) break;
            i = close + 1;
            if (i < e.size() && (e[i] == '+' || e[i] == '-')) {
                ++i;
                if (i < e.size() && e[i] == '=') ++i;
            }
        } else {
            break;
        }
    }
    if (i < e.size() && e[i] == '?') {
        c.optional = true;
        ++i;
        if (i < e.size() && e[i] == '=') {
            ++i;
            const std::size_t start = i;
            while (i < e.size() && !is_blank(e[i])) ++i;
            c.null_value = std::string(e.substr(start, i - start));
        }
    }
}

// A row of a byte-by-byte table: "  1-  4  I4  ---  HR  explanation".
bool parse_row(std::string_view line, cds_column& c) {
    std::size_t i = 0;
    skip_blanks(line, i);
    std::size_t first = 0, last = 0;
    if (!read_number(line, i, first)) return false;
    last = first;
    std::size_t j = i;
    skip_blanks(line, j);
    if (j < line.size() && line[j] == '-') {
        ++j;
        skip_blanks(line, j);
        if (!read_number(line, j, last)) return false;
        i = j;
    }
    if (last < first || i == line.size() || !is_blank(line[i])) return false;
    const std::string_view format = next_token(line, i);
    if (!valid_format(format)) return false;
    const std::string_view unit = next_token(line, i);
    const std::string_view label = next_token(line, i);
    if (unit.empty() || label.empty()) return false;
    c.first_byte = first;
    c.last_byte = last;
    c.format = std::string(format);
    c.unit = std::string(unit);
    c.label = std::string(label);
    c.explanation = std::string(trim(line.substr(i)));
    return true;
}

bool note_start(std::string_view line) {
    const std::string_view t = trim(line);
    return starts_with_ci(t, "note on ") || starts_with_ci(t, "note (") || starts_with_ci(t, "notes on ");
}

cds_note parse_note_heading(std::string_view line) {
    cds_note note;
    std::string_view t = trim(line);
    const std::size_t colon = t.find(':');
    std::string_view head = t.substr(0, colon);
    if (colon != std::string_view::npos) note.text = std::string(trim(t.substr(colon + 1)));
    if (starts_with_ci(head, "note on ")) {
        head.remove_prefix(8);
        for (std::string_view key : tokens(head, " \t,"))
            if (!equal_ci(key, "and")) note.keys.emplace_back(key);
    } else if (starts_with_ci(head, "notes on ")) {
        head.remove_prefix(9);
        for (std::string_view key : tokens(head, " \t,"))
            if (!equal_ci(key, "and")) note.keys.emplace_back(key);
    } else {
        const std::size_t open = head.find('('), close = head.find(')');
        if (open != std::string_view::npos && close != std::string_view::npos && close > open)
            note.keys.emplace_back(head.substr(open, close - open + 1));
    }
    return note;
}

void append_text(std::string& to, std::string_view more) {
    more = trim(more);
    if (more.empty()) return;
    if (!to.empty()) to += ' ';
    to += more;
}

// Notes from line `i` on: each starts "Note on ..." or "Note (n)", and goes
// on over indented and blank lines. Stops at anything else but a rule.
void parse_notes(const std::vector<std::string_view>& lines, std::size_t& i, std::vector<cds_note>& notes) {
    while (i < lines.size()) {
        const std::string_view line = lines[i];
        if (note_start(line)) {
            notes.push_back(parse_note_heading(line));
        } else if (blank_line(line) || (rule_line(line) && trim(line)[0] == '-')) {
            // Between notes, or closing them.
        } else if (indented(line) && !notes.empty() && !description_heading(line)) {
            append_text(notes.back().text, line);
        } else {
            return;
        }
        ++i;
    }
}

void parse_description(const std::vector<std::string_view>& lines, std::size_t& i, cds_readme& r) {
    cds_file_description d;
    // "Byte-by-byte Description of file: NAME NAME", the words after the
    // first two and the colon as they come.
    std::string_view heading = trim(lines[i]);
    heading.remove_prefix(std::string_view("byte-by-byte description").size());
    heading = trim(heading);
    for (const std::string_view words : {std::string_view("of files"), std::string_view("of file")})
        if (starts_with_ci(heading, words)) {
            heading.remove_prefix(words.size());
            break;
        }
    heading = trim(heading);
    if (!heading.empty() && heading[0] == ':') heading.remove_prefix(1);
    for (std::string_view name : tokens(heading, " \t,")) {
        const std::size_t slash = name.find_last_of('/');
        if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
        if (!name.empty()) d.names.emplace_back(name);
    }
    ++i;
    // The table: rules and the column heading before the rows, rows with
    // their continuation lines, a rule or a blank line after them.
    bool in_rows = false;
    for (; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (description_heading(line)) break;
        if (rule_line(line) || blank_line(line)) {
            if (in_rows) {
                ++i;
                break;
            }
            continue;
        }
        cds_column c;
        if (parse_row(line, c)) {
            read_explanation_symbols(c);
            d.columns.push_back(std::move(c));
            in_rows = true;
        } else if (in_rows && indented(line) && !note_start(line)) {
            cds_column& last = d.columns.back();
            append_text(last.explanation, line);
        } else if (in_rows) {
            break;
        }
        // Otherwise the column heading ("Bytes Format Units Label
        // Explanations") or text before it.
    }
    parse_notes(lines, i, d.notes);
    r.descriptions.push_back(std::move(d));
}

// "*" and "?" wildcards, letter case ignored.
bool matches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// "tyc2.dat.07" is part 7 of "tyc2.dat".
bool numbered_part(std::string_view described, std::string_view name) {
    if (name.size() <= described.size() + 1 || !equal_ci(name.substr(0, described.size()), described)) return false;
    if (name[described.size()] != '.') return false;
    const std::string_view digits = name.substr(described.size() + 1);
    return std::all_of(digits.begin(), digits.end(), is_digit);
}

}  // namespace

char cds_column::format_letter() const {
    for (char c : format)
        if (!is_digit(c)) return c;
    return 0;
}

bool equal_ci(std::string_view a, std::string_view b) { return a.size() == b.size() && starts_with_ci(a, b); }

std::string_view without_gz(std::string_view name) {
    if (name.size() > 3 && equal_ci(name.substr(name.size() - 3), ".gz")) name.remove_suffix(3);
    return name;
}

bool cds_column::single_number() const { return !format.empty() && !is_digit(format[0]); }

bool parse_cds_readme(std::string_view text, cds_readme& out, std::string& error) {
    out = cds_readme{};
    const std::vector<std::string_view> lines = split_lines(text);
    for (std::string_view line : lines) {
        if (blank_line(line)) continue;
        const std::vector<std::string_view> t = tokens(line);
        if (!t.empty() && t[0].find('/') != std::string_view::npos) out.designation = std::string(t[0]);
        break;
    }
    for (std::size_t i = 0; i < lines.size();) {
        const std::string_view t = trim(lines[i]);
        if (description_heading(t)) {
            parse_description(lines, i, out);
        } else if (starts_with_ci(t, "global notes")) {
            ++i;
            parse_notes(lines, i, out.global_notes);
        } else {
            ++i;
        }
    }
    const bool any_columns = std::any_of(out.descriptions.begin(), out.descriptions.end(),
                                         [](const cds_file_description& d) { return !d.columns.empty(); });
    if (!any_columns) {
        error = out.descriptions.empty()
                    ? "not a catalogue ReadMe: it has no \"Byte-by-byte Description of file:\" section"
                    : "the ReadMe's \"Byte-by-byte Description of file:\" sections list no columns";
        return false;
    }
    return true;
}

bool is_layout_catalogue(const cds_readme& r) {
    constexpr std::string_view layouts[] = {"I/131A", "I/146", "I/193", "I/206", "I/208"};
    return std::find(std::begin(layouts), std::end(layouts), r.designation) != std::end(layouts);
}

const cds_file_description* describe_file(const cds_readme& r, std::string_view base_name) {
    const std::string_view name = without_gz(base_name);
    for (const cds_file_description& d : r.descriptions)
        for (const std::string& described : d.names) {
            const std::string_view pattern = without_gz(described);
            if (matches(pattern, name) || numbered_part(pattern, name)) return &d;
        }
    return nullptr;
}

double stated_epoch(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]))) continue;
        std::size_t k = i;
        if (starts_with_ci(text.substr(i), "epoch")) {
            k = i + 5;
        } else if (starts_with_ci(text.substr(i), "ep")) {
            k = i + 2;
        } else {
            continue;
        }
        if (k < text.size() && std::isalpha(static_cast<unsigned char>(text[k]))) continue;
        skip_blanks(text, k);
        if (k < text.size() && (text[k] == '=' || text[k] == ':')) ++k;
        skip_blanks(text, k);
        bool besselian = false;
        if (k < text.size() && (text[k] == 'J' || text[k] == 'B')) besselian = text[k++] == 'B';
        const std::size_t start = k;
        while (k < text.size() && is_digit(text[k])) ++k;
        if (k == start || k - start > 6) continue;
        if (k + 1 < text.size() && text[k] == '.' && is_digit(text[k + 1]))
            for (++k; k < text.size() && is_digit(text[k]);) ++k;
        double value = 0;
        std::from_chars(text.data() + start, text.data() + k, value, std::chars_format::fixed);
        if (value < 1000 || value > 3000) continue;
        if (besselian) {
            // The instant of Besselian epoch B as a Julian date, then as a
            // Julian year.
            const double jd = 2415020.31352 + (value - 1900) * 365.242198781;
            value = 2000 + (jd - 2451545.0) / 365.25;
        }
        return value;
    }
    return -1;
}

}  // namespace tavirconv
