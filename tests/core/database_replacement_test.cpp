// The database is replaced whole or not at all: every step of writing it
// made to fail in turn, through the file layer's test seam, keeps the old
// database byte for byte and leaves no file of the run behind; a stop puts
// the shorter database in place; the power-down comes after the
// replacement is on the disk; what killed runs left is removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "catalogue_lines.h"
#include "database/database_file.h"
#include "recording_front_end.h"
#include "run/conversion_run.h"
#include "run_fixture.h"
#include "system/file.h"
#include "system/process.h"

namespace tavirconv {
namespace {

using testing::recording_front_end;

// What the seam saw, and which step it fails: the `fail_at`th of kind
// `fail_kind` (counted from 1; 0 fails none).
struct seam_state {
    std::vector<file_step> log;
    file_step fail_kind = file_step::write;
    int fail_at = 0;
    int seen = 0;
};
seam_state seam;

// An error number that no step meets of itself: "I/O error 999".
constexpr int injected_error = 999;

int seam_check(file_step step) {
    seam.log.push_back(step);
    if (step == seam.fail_kind && ++seam.seen == seam.fail_at) return injected_error;
    return 0;
}

const char* name_of(file_step s) {
    switch (s) {
    case file_step::open: return "open";
    case file_step::write: return "write";
    case file_step::sync: return "sync";
    case file_step::close: return "close";
    case file_step::replace: return "replace";
    case file_step::sync_folder: return "sync_folder";
    }
    return "?";
}

// A front end that notes, at the power-down request, the steps done so far.
class power_watching_front_end : public recording_front_end {
public:
    std::vector<file_step> steps_at_power_down;
    std::string database_at_power_down;
    std::string power_down() override {
        steps_at_power_down = seam.log;
        std::ifstream in("sao_tavr.dat", std::ios::binary);
        database_at_power_down.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return recording_front_end::power_down();
    }
};

class DatabaseReplacement : public testing::in_temp_folder {
protected:
    const std::string old_database = "the database of an earlier run";

    void SetUp() override {
        in_temp_folder::SetUp();
        // More stars than the power-down asks for, in a few bands.
        std::vector<std::string> lines;
        const char* magnitudes[] = {" 4.1", " 5.2", " 6.3"};
        for (int i = 0; i < 120; ++i) {
            testing::star_fields f;
            f.number = std::to_string(i + 1);
            f.magnitude = magnitudes[i % 3];
            lines.push_back(testing::sao_line(f));
        }
        write_file("sao_complete.txt", testing::catalogue_text(lines));
        seam = {};
        set_file_step_check(seam_check);
    }
    void TearDown() override {
        set_file_step_check(nullptr);
        in_temp_folder::TearDown();
    }

    static run_result run(power_watching_front_end& ops, bool straightforward) {
        ops.step = toggle::sort_one;
        ops.powerdown = true;
        seam.log.clear();
        seam.seen = 0;
        return start_run(ops, testing::read_by(straightforward));
    }
    void plant_old_database() {
        write_file("sao_tavr.dat", old_database);
#ifndef _WIN32
        ::chmod("sao_tavr.dat", 0604);
#endif
    }
};

TEST_F(DatabaseReplacement, EveryFailedStepKeepsTheOldDatabase) {
    for (bool straightforward : {false, true}) {
        SCOPED_TRACE(straightforward ? "straightforward" : "scanned");
        // The run that fails nowhere: what each step is, and the database
        // it makes.
        std::filesystem::remove("sao_tavr.dat");
        power_watching_front_end fresh;
        ASSERT_EQ(run(fresh, straightforward).ending, run_ending::completed);
        const std::string new_database = read_file("sao_tavr.dat");
        ASSERT_EQ(new_database.size(), header_size + 120 * record_size);
#ifndef _WIN32
        // A new database gets the mode it always had, from the umask.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st {};
        ASSERT_EQ(::stat("sao_tavr.dat", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
#endif

        plant_old_database();
        power_watching_front_end ops;
        ASSERT_EQ(run(ops, straightforward).ending, run_ending::completed);
        EXPECT_EQ(read_file("sao_tavr.dat"), new_database);
        EXPECT_EQ(folder_names(), (std::vector<std::string>{"sao_complete.txt", "sao_tavr.dat"}));
#ifndef _WIN32
        ASSERT_EQ(::stat("sao_tavr.dat", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u) << "the old database's permission bits";
#endif
        // The power-down came after the replacement and the folder's sync,
        // with the new database in place.
        ASSERT_EQ(ops.power_downs, 1);
        EXPECT_EQ(ops.database_at_power_down, new_database);
        const std::vector<file_step>& before = ops.steps_at_power_down;
        ASSERT_FALSE(before.empty());
        const auto replaced = std::find(before.begin(), before.end(), file_step::replace);
        ASSERT_NE(replaced, before.end());
        EXPECT_EQ(std::count(before.begin(), before.end(), file_step::replace), 1);
        EXPECT_NE(std::find(before.begin(), replaced, file_step::sync), replaced) << "synced before";
        EXPECT_EQ(before, seam.log) << "no step after the power-down request";

        std::map<file_step, int> count;
        for (file_step s : seam.log) ++count[s];
        EXPECT_GE(count[file_step::open], 2);
        EXPECT_GE(count[file_step::write], 2);
        EXPECT_GE(count[file_step::close], 2);
        EXPECT_EQ(count[file_step::sync], 1);

        for (const auto& [kind, n] : count) {
            for (int at = 1; at <= n; ++at) {
                SCOPED_TRACE(std::string(name_of(kind)) + " " + std::to_string(at) + " of " + std::to_string(n));
                plant_old_database();
                power_watching_front_end failing;
                seam.fail_kind = kind;
                seam.fail_at = at;
                const run_result r = run(failing, straightforward);
                seam.fail_at = 0;
                EXPECT_EQ(r.ending, run_ending::failed);
                EXPECT_TRUE(r.error_text.ends_with(": I/O error 999.")) << r.error_text;
                EXPECT_NE(r.error_text.find("sao_tavr.dat"), std::string::npos) << r.error_text;
                EXPECT_EQ(failing.power_downs, 0);
                EXPECT_TRUE(failing.messages.empty());
                EXPECT_EQ(folder_names(), (std::vector<std::string>{"sao_complete.txt", "sao_tavr.dat"}));
                if (kind == file_step::sync_folder) {
                    // Once replaced, the new database cannot be taken back;
                    // it is whole, and the run says the disk did not confirm.
                    EXPECT_EQ(read_file("sao_tavr.dat"), new_database);
                    EXPECT_TRUE(r.error_text.starts_with("The new sao_tavr.dat is in place")) << r.error_text;
                } else {
                    EXPECT_EQ(read_file("sao_tavr.dat"), old_database);
                }
            }
        }
    }
}

// A failure before any old database existed leaves none, nor a file of the
// run; a full disk names itself.
TEST_F(DatabaseReplacement, FullDiskWithoutAnOldDatabaseLeavesNothing) {
    struct full {
        static int check(file_step step) { return step == file_step::write ? disk_full_error() : 0; }
    };
    set_file_step_check(full::check);
    for (bool straightforward : {false, true}) {
        power_watching_front_end ops;
        const run_result r = run(ops, straightforward);
        EXPECT_EQ(r.ending, run_ending::failed);
        EXPECT_EQ(r.error_text, "Cannot write sao_tavr.dat: Disk full.");
        EXPECT_EQ(folder_names(), std::vector<std::string>{"sao_complete.txt"});
    }
}

TEST_F(DatabaseReplacement, AStopPutsTheBandsDoneInPlace) {
    for (bool straightforward : {false, true}) {
        power_watching_front_end whole;
        ASSERT_EQ(run(whole, straightforward).ending, run_ending::completed);
        const std::string complete = read_file("sao_tavr.dat");

        plant_old_database();
        power_watching_front_end ops;
        // The band from 5.0 to 6.0, the sixth, is the second with stars.
        ops.stop_after = [](int band) { return band == 6; };
        const run_result r = run(ops, straightforward);
        ASSERT_EQ(r.ending, run_ending::stopped);
        EXPECT_EQ(r.stars_done, 80);
        EXPECT_EQ(ops.power_downs, 0);
        EXPECT_EQ(read_file("sao_tavr.dat"), complete.substr(0, header_size + 80 * record_size));
        EXPECT_EQ(folder_names(), (std::vector<std::string>{"sao_complete.txt", "sao_tavr.dat"}));
        EXPECT_EQ(std::count(seam.log.begin(), seam.log.end(), file_step::sync), 1);
    }
}

// A number that no running process has: a child that has ended (POSIX), or
// one beyond any process number Windows gives.
std::uint64_t ended_process() {
#ifdef _WIN32
    static std::uint64_t next = 4000000000u;
    return next++;
#else
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<std::uint64_t>(child);
#endif
}

TEST_F(DatabaseReplacement, LeftoversOfEndedRunsAreRemovedAndNothingElse) {
    const std::string ended = std::to_string(ended_process());
    const std::string self = std::to_string(this_process_id());
    const std::vector<std::string> removed = {".sao_tavr.dat.partial-" + ended, ".ppm_tavr.dat.partial-" + ended,
                                              ".sao_tavr.dat.partial-" + self};
    std::vector<std::string> kept = {"sao_complete.txt",
                                     "sao_tavr.dat",
                                     "sao_tavr.dat.partial-" + ended,
                                     ".sao_tavr.dat.partial-",
                                     ".sao_tavr.dat.partial-" + ended + "x",
                                     ".sao_tavr.dat.partial-0" + ended,
                                     ".other.dat.partial-" + ended,
                                     ".sao_tavr.dat.part-" + ended,
                                     "sao_tavr.dat.new"};
#ifndef _WIN32
    // Another run's, still going: its parent process stands in for it.
    kept.push_back(".sao_tavr.dat.partial-" + std::to_string(::getppid()));
#endif
    for (const std::string& name : removed) write_file(name, "left over");
    for (const std::string& name : kept)
        if (name != "sao_complete.txt" && name != "sao_tavr.dat") write_file(name, "not ours to remove");
    // A folder of our naming is not a file of ours.
    const std::string folder = ".sao_tavr.dat.partial-" + std::to_string(ended_process());
    std::filesystem::create_directory(folder);
    kept.push_back(folder);
    std::sort(kept.begin(), kept.end());

    power_watching_front_end ops;
    ASSERT_EQ(run(ops, false).ending, run_ending::completed);
    EXPECT_EQ(folder_names(), kept);
}

TEST(DatabaseName, OfTheNewFile) {
    EXPECT_EQ(database_name_of(".sao_tavr.dat.partial-123"), "sao_tavr.dat");
    EXPECT_EQ(database_name_of("some/folder/.ppm_tavr.dat.partial-9"), "ppm_tavr.dat");
    EXPECT_EQ(database_name_of("sao_tavr.dat"), "sao_tavr.dat");
    EXPECT_EQ(database_name_of(".sao_tavr.dat.partial-"), ".sao_tavr.dat.partial-");
    EXPECT_EQ(database_name_of(".sao_tavr.dat.partial-1x"), ".sao_tavr.dat.partial-1x");
}

}  // namespace
}  // namespace tavirconv
