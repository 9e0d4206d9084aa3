// The window program's command line and the folder it works in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/start_folder.h"

namespace {

using tavirconv::start_folder;
using tavirconv::window_arguments;
using action = window_arguments::action;

struct arguments_case {
    std::vector<std::string> arguments;
    action what;
    start_folder folder;
    std::string folder_path;
    std::string error;
};

// Names each case by its command line in the test list.
void PrintTo(const arguments_case& c, std::ostream* out) {
    *out << '[';
    for (std::size_t i = 0; i < c.arguments.size(); ++i)
        *out << (i ? " " : "") << c.arguments[i];
    *out << ']';
}

class window_arguments_test : public testing::TestWithParam<arguments_case> {};

TEST_P(window_arguments_test, parses) {
    const arguments_case& c = GetParam();
    const window_arguments got = tavirconv::parse_window_arguments(c.arguments);
    EXPECT_EQ(got.what, c.what);
    EXPECT_EQ(got.error, c.error);
    if (c.what == action::open_window) {
        EXPECT_EQ(got.folder, c.folder);
        EXPECT_EQ(got.folder_path, c.folder_path);
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, window_arguments_test,
    testing::Values(
        // A start from a shell keeps its directory.
        arguments_case{{}, action::open_window, start_folder::current, "", ""},
        arguments_case{{"--home"}, action::open_window, start_folder::home, "", ""},
        arguments_case{{"--choose-folder"}, action::open_window, start_folder::ask, "", ""},
        arguments_case{{"--folder", "stars"}, action::open_window, start_folder::given, "stars", ""},
        arguments_case{{"--folder=my stars"}, action::open_window, start_folder::given, "my stars", ""},
        // A folder whose name looks like an option is still a folder.
        arguments_case{{"--folder", "--home"}, action::open_window, start_folder::given, "--home", ""},
        arguments_case{{"--help"}, action::help, start_folder::current, "", ""},
        arguments_case{{"-h"}, action::help, start_folder::current, "", ""},
        arguments_case{{"--version"}, action::version, start_folder::current, "", ""},
        // Asked before the toolkit takes its options, help and version must
        // not trip over them.
        arguments_case{{"-platform", "offscreen", "--version"}, action::version,
                       start_folder::current, "", ""},
        arguments_case{{"--version", "--help"}, action::version, start_folder::current, "", ""},
        arguments_case{{"--bogus"}, action::usage_error, start_folder::current, "",
                       "unknown option '--bogus'"},
        arguments_case{{"stars"}, action::usage_error, start_folder::current, "",
                       "unknown option 'stars'"},
        arguments_case{{"--folder"}, action::usage_error, start_folder::current, "",
                       "option '--folder' needs a value"},
        arguments_case{{"--folder="}, action::usage_error, start_folder::current, "",
                       "--folder needs a folder name, not an empty text"},
        arguments_case{{"--home", "--folder", "x"}, action::usage_error, start_folder::current,
                       "", "give only one of --home, --folder and --choose-folder, not also '--folder'"},
        arguments_case{{"--home", "--home"}, action::usage_error, start_folder::current, "",
                       "give only one of --home, --folder and --choose-folder, not also '--home'"}));

// Restores the current directory and an environment variable when a test ends.
class folder_test : public testing::Test {
protected:
    void SetUp() override {
        original_ = std::filesystem::current_path();
        if (const char* home = std::getenv("HOME")) saved_home_ = home;
        scratch_ = std::filesystem::temp_directory_path() /
                   ("start_folder_test." + std::to_string(::getpid()));
        std::filesystem::create_directories(scratch_ / "stars");
    }
    void TearDown() override {
        std::filesystem::current_path(original_);
        if (saved_home_)
            ::setenv("HOME", saved_home_->c_str(), 1);
        else
            ::unsetenv("HOME");
        std::filesystem::remove_all(scratch_);
    }

    std::filesystem::path original_;
    std::optional<std::string> saved_home_;
    std::filesystem::path scratch_;
};

TEST_F(folder_test, entered_folder_is_where_a_relative_file_goes) {
    ASSERT_EQ(tavirconv::enter_folder((scratch_ / "stars").string()), "");
    std::ofstream("sao_tavr.dat") << "x";
    EXPECT_TRUE(std::filesystem::exists(scratch_ / "stars" / "sao_tavr.dat"));
}

TEST_F(folder_test, folder_that_cannot_be_entered_names_itself_and_the_reason) {
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {(scratch_ / "missing").string(), "No such file or directory"},
        {(scratch_ / "file").string(), "Not a directory"},
        {"", "No such file or directory"},
    };
    std::ofstream(scratch_ / "file") << "x";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(tavirconv::enter_folder(c.path),
                  "Cannot work in the folder \"" + c.path + "\": " + c.reason + ".");
        EXPECT_EQ(std::filesystem::current_path(), original_);
    }
}

TEST_F(folder_test, home_folder_is_home_else_the_account_entry) {
    ::setenv("HOME", scratch_.c_str(), 1);
    EXPECT_EQ(tavirconv::home_folder(), scratch_.string());
    // Without HOME, or with it empty, the account's own home folder serves,
    // never the root folder that an empty name would stand for.
    for (bool unset : {true, false}) {
        if (unset)
            ::unsetenv("HOME");
        else
            ::setenv("HOME", "", 1);
        const std::string home = tavirconv::home_folder();
        EXPECT_FALSE(home.empty());
        EXPECT_EQ(home, ::getpwuid(::getuid())->pw_dir);
    }
}

}  // namespace
