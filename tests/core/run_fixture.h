// A temporary working folder for runs, which write into the current directory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "run/conversion_run.h"

namespace tavirconv::testing {

// The options of a run that reads the catalogue the one way or the other.
inline run_options read_by(bool straightforward) {
    run_options options;
    options.straightforward = straightforward;
    return options;
}

// A new, empty folder in the system's temporary folder.
inline std::filesystem::path make_temp_folder(const std::string& prefix) {
    std::random_device random;
    for (;;) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        if (std::filesystem::create_directory(dir)) return dir;
    }
}

class in_temp_folder : public ::testing::Test {
protected:
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path dir;

    void SetUp() override {
        dir = make_temp_folder("tavirconv-run-");
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }

    static void write_file(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read_file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The names in the working folder, sorted: what a run left there.
    static std::vector<std::string> folder_names() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The error box text of a run whose database file name is taken by a folder:
// the system's own error for opening a folder as a file.
#ifdef _WIN32
inline constexpr const char* folder_as_file_error = "File access denied.";  // ERROR_ACCESS_DENIED
#else
inline constexpr const char* folder_as_file_error = "I/O error 21.";  // EISDIR
#endif

// Whether a process's files can be limited in size, so that a write past the
// limit fails as on a full disk: not on Windows.
#ifdef _WIN32
inline constexpr bool can_limit_file_size = false;
#else
inline constexpr bool can_limit_file_size = true;
#endif

// Runs `body` in a child process whose files may not grow beyond `limit`
// bytes and returns the text the body gave back. Only where
// can_limit_file_size holds.
inline std::string run_under_size_limit(std::uint64_t limit, const std::function<std::string()>& body) {
#ifdef _WIN32
    (void)limit;
    (void)body;
    ADD_FAILURE() << "no file-size limit on this system";
    return {};
#else
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        const std::string out = body();
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return out;
#endif
}

}  // namespace tavirconv::testing
