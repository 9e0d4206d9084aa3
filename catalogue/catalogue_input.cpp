#include "catalogue/catalogue_input.h"

#include <algorithm>

#include "catalogue/catalogue_formats.h"
#include "system/file.h"
#include "system/folder.h"

namespace tavirconv {

namespace {

class file_finder {
public:
    file_finder(const catalogue_format* asked, catalogue_kind kind, catalogue_input& out, reading_failure& failure)
        : asked_(asked), kind_(kind), out_(out), failure_(failure) {}

    bool add_name(const std::string& name) {
        int error = 0;
        const path_facts facts = look_at_path(name, error);
        if (facts.kind == path_kind::folder) return add_folder(name);
        catalogue_file f{name, false, asked_, facts.size};
        // A file that cannot be looked at is left for the reading to fail on,
        // and a pipe for its first chunk to tell.
        file_probe probe = new_probe(false);
        if (asked_ == nullptr && facts.regular && probe_file(name, probe) == 0)
            f.format = detect_format(probe);
        out_.files.push_back(std::move(f));
        return true;
    }

private:
    bool fail(int error, const std::string& name) {
        failure_ = {error, name, {}};
        return false;
    }

    file_probe new_probe(bool in_folder) const {
        file_probe p;
        p.kind = kind_;
        p.in_folder = in_folder;
        return p;
    }

    // A catalogue's own folder: its files are in a folder of their own.
    std::string files_folder(const std::string& folder, const std::vector<folder_entry>& entries) const {
        for (const catalogue_format* f : catalogue_formats()) {
            if ((asked_ != nullptr && asked_ != f) || f->files_folder() == nullptr) continue;
            const std::string_view inner = f->files_folder();
            if (std::any_of(entries.begin(), entries.end(),
                            [&](const folder_entry& e) { return e.is_folder && e.name == inner; }))
                return join_path(folder, std::string(inner));
        }
        return {};
    }

    bool add_folder(const std::string& given) {
        std::string folder = given;
        std::vector<folder_entry> entries;
        if (const int error = list_folder(folder, entries); error != 0) return fail(error, given);
        if (const std::string inner = files_folder(folder, entries); !inner.empty()) {
            folder = inner;
            if (const int error = list_folder(folder, entries); error != 0) return fail(error, folder);
        }
        std::erase_if(entries, [](const folder_entry& e) {
            return e.is_folder || e.name.starts_with('.') || is_star_database_name(e.name);
        });
        std::sort(entries.begin(), entries.end(),
                  [](const folder_entry& a, const folder_entry& b) { return a.name < b.name; });

        // The folder's format: the one asked for, or the one that its files
        // tell by their content or their description. One folder, one catalogue: files that two
        // formats tell do not mix.
        std::vector<file_probe> probes;
        const catalogue_format* format = asked_;
        const catalogue_format* without_stars = nullptr;
        for (const folder_entry& e : entries) {
            file_probe& p = probes.emplace_back(new_probe(true));
            const std::string name = join_path(folder, e.name);
            if (const int error = probe_file(name, p); error != 0) return fail(error, name);
            const catalogue_format* best = detect_format(p);
            if (p.head_error != 0 && (best == nullptr || best->record_size() == 0)) return fail(p.head_error, name);
            const certainty c = best == nullptr ? certainty::none : best->recognises(p);
            if (asked_ != nullptr || c <= certainty::fallback) continue;
            if (c == certainty::described_without_stars) {
                if (without_stars == nullptr) without_stars = best;
                continue;
            }
            if (format == nullptr) format = best;
            if (best != format) return fail(corrupt_data_error(), name);
        }
        // Only files without stars: their format tells what they lack.
        if (format == nullptr) format = without_stars;
        std::vector<std::string> names;
        if (format != nullptr)
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (format->recognises(probes[i]) >= certainty::by_name) names.push_back(probes[i].name);
        if (names.empty()) return fail(corrupt_data_error(), given);
        if (!format->choose_files(names, failure_)) return false;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (std::find(names.begin(), names.end(), probes[i].name) != names.end())
                out_.files.push_back({probes[i].name, false, format, entries[i].size});
        return true;
    }

    const catalogue_format* asked_;
    catalogue_kind kind_;
    catalogue_input& out_;
    reading_failure& failure_;
};

}  // namespace

bool is_star_database_name(const std::string& base_name) {
    return base_name == "sao_tavr.dat" || base_name == "ppm_tavr.dat";
}

bool find_catalogue_files(const std::vector<std::string>& names, const catalogue_format* asked, catalogue_kind kind,
                          bool dash_is_standard_input, catalogue_input& out, reading_failure& failure) {
    out = {};
    file_finder finder(asked, kind, out, failure);
    for (const std::string& name : names) {
        if (dash_is_standard_input && name == "-") {
            out.files.push_back({name, true, asked, 0});
            out.sizes_known = false;
            continue;
        }
        if (!finder.add_name(name)) return false;
    }
    return true;
}

}  // namespace tavirconv
