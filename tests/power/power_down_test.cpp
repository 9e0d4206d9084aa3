// power_down() against a stand-in login manager: each test starts its own
// dbus-daemon on a socket in a fresh temporary folder, points
// DBUS_SYSTEM_BUS_ADDRESS at it and runs the logind template of dbusmock
// there. Nothing here ever reaches the machine's real system bus.

#include "app/power_down.h"
#include "catalogue_lines.h"
#include "database/star_database.h"
#include "recording_front_end.h"
#include "run/conversion_run.h"
#include "system/file.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto startup_limit = 20s;  // generous: a loaded machine starts Python slowly
constexpr const char* address_variable = "DBUS_SYSTEM_BUS_ADDRESS";
constexpr const char* login_service = "org.freedesktop.login1";
constexpr const char* login_object = "/org/freedesktop/login1";
constexpr const char* mock_interface = "org.freedesktop.DBus.Mock";

// Polls `ready` until it holds or the limit has passed.
bool wait_for(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A private message bus listening only on `socket`. It has no service
// directories, so nothing is ever started on it by activation.
std::string bus_config(const fs::path& socket) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <listen>unix:path=" + socket.string() + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow own=\"*\"/>\n"
           "    <allow send_destination=\"*\"/>\n"
           "    <allow receive_sender=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// Leaves a socket file at `socket` that nobody listens on, as a message bus
// that has gone away would.
bool leave_dead_socket(const fs::path& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    socket.string().copy(where.sun_path, sizeof where.sun_path - 1);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
    close(fd);
    return bound;
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A helper process with its standard output and error going to a file.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    bool start(const std::vector<std::string>& args, const fs::path& output) {
        output_ = output;
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int r = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (r != 0)
            pid_ = -1;
        return r == 0;
    }

    bool running() {
        if (pid_ <= 0)
            return false;
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    // Ends the process: SIGTERM, then SIGKILL if it has not gone within two
    // seconds.
    void stop() {
        if (!running())
            return;
        kill(pid_, SIGTERM);
        if (!wait_for([this] { return !running(); }, 2s)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    std::string output() const { return output_.empty() ? "" : read_text(output_); }

private:
    pid_t pid_ = -1;
    fs::path output_;
};

// The test's own connection to its private bus, for setting up and reading
// the stand-in.
class Test_bus {
public:
    Test_bus() = default;
    Test_bus(const Test_bus&) = delete;
    Test_bus& operator=(const Test_bus&) = delete;
    ~Test_bus() { sd_bus_close_unref(bus_); }

    bool connect(const std::string& address) {
        bus_ = sd_bus_close_unref(bus_);
        sd_bus* bus = nullptr;
        if (sd_bus_new(&bus) < 0)
            return false;
        if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
            sd_bus_set_method_call_timeout(bus, 10'000'000) < 0 || sd_bus_start(bus) < 0) {
            sd_bus_close_unref(bus);
            return false;
        }
        bus_ = bus;
        // The connection is only usable once the bus has answered Hello.
        return name_has_owner("org.freedesktop.DBus");
    }

    bool name_has_owner(const char* name) {
        sd_bus_message* reply = nullptr;
        int owned = 0;
        const bool ok = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply,
                                           "s", name) >= 0 &&
                        sd_bus_message_read(reply, "b", &owned) >= 0;
        sd_bus_message_unref(reply);
        return ok && owned;
    }

    // Makes the stand-in's PowerOff note, when it is called, the names in
    // `folder` and the size of its sao_tavr.dat in the file `note`.
    std::string make_power_off_note(const fs::path& folder, const fs::path& note) {
        const std::string code = "import os\n"
                                 "d = '" + folder.string() + "'\n"
                                 "names = ' '.join(sorted(os.listdir(d)))\n"
                                 "size = os.path.getsize(os.path.join(d, 'sao_tavr.dat'))\n"
                                 "open('" + note.string() + "', 'w').write(names + ' | ' + str(size))\n";
        return set_power_off(code);
    }

    // Makes the stand-in's PowerOff answer with the D-Bus error `error_name`.
    std::string make_power_off_fail(const std::string& error_name) {
        const std::string code =
            "raise dbus.exceptions.DBusException('refused by the test', name='" + error_name + "')";
        return set_power_off(code);
    }

    // Gives the stand-in's PowerOff the Python `code` as its body; says why
    // it could not, or nothing.
    std::string set_power_off(const std::string& code) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = sd_bus_call_method(bus_, login_service, login_object, mock_interface,
                                         "AddMethod", &error, nullptr, "sssss",
                                         "org.freedesktop.login1.Manager", "PowerOff", "b", "",
                                         code.c_str());
        std::string failure = r < 0 ? std::string("AddMethod failed: ") +
                                          (error.message ? error.message : "no message")
                                    : "";
        sd_bus_error_free(&error);
        return failure;
    }

    // The arguments of each PowerOff call in the stand-in's call log, each
    // call written as its arguments joined by ", " ("false", "true"; "?" for
    // an argument that is not a boolean).
    std::vector<std::string> power_off_calls() {
        std::vector<std::string> calls;
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(bus_, login_service, login_object, mock_interface,
                               "GetMethodCalls", nullptr, &reply, "s", "PowerOff") < 0) {
            ADD_FAILURE() << "could not read the stand-in's call log";
            return calls;
        }
        sd_bus_message_enter_container(reply, 'a', "(tav)");
        while (sd_bus_message_enter_container(reply, 'r', "tav") > 0) {
            sd_bus_message_skip(reply, "t");
            sd_bus_message_enter_container(reply, 'a', "v");
            std::string call;
            char type = 0;
            const char* contents = nullptr;
            while (sd_bus_message_peek_type(reply, &type, &contents) > 0) {
                if (!call.empty())
                    call += ", ";
                sd_bus_message_enter_container(reply, 'v', contents);
                int value = 0;
                if (std::string_view(contents) == "b" && sd_bus_message_read(reply, "b", &value) >= 0)
                    call += value ? "true" : "false";
                else {
                    sd_bus_message_skip(reply, contents);
                    call += "?";
                }
                sd_bus_message_exit_container(reply);
            }
            sd_bus_message_exit_container(reply);
            sd_bus_message_exit_container(reply);
            calls.push_back(call);
        }
        sd_bus_message_unref(reply);
        return calls;
    }

private:
    sd_bus* bus_ = nullptr;
};

// What is listening at the address the test gives power_down.
enum class Stand_in {
    nothing,        // a socket that nobody listens on
    bus_only,       // a message bus with no login manager on it
    login_manager,  // a message bus with the logind template on it
};

struct Case {
    const char* name;
    Stand_in stand_in;
    const char* can_power_off;    // the template's answer to CanPowerOff
    const char* power_off_error;  // D-Bus error PowerOff answers with; "" for a normal reply
    const char* expected_text;
    std::vector<std::string> expected_power_off_calls;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Power_down : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        std::string folder = (fs::temp_directory_path() / "tavirconv-power-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr) << "cannot create a temporary folder";
        folder_ = folder;
        const fs::path socket = folder_ / "bus";
        address_ = "unix:path=" + socket.string();

        if (const char* before = std::getenv(address_variable))
            saved_address_ = before;
        ASSERT_EQ(setenv(address_variable, address_.c_str(), 1), 0);

        const Case& c = GetParam();
        if (c.stand_in == Stand_in::nothing) {
            ASSERT_TRUE(leave_dead_socket(socket));
            return;
        }

        const fs::path config = folder_ / "bus.conf";
        std::ofstream(config) << bus_config(socket);
        ASSERT_TRUE(daemon_.start({TAVIRCONV_DBUS_DAEMON, "--nofork", "--nopidfile",
                                   "--config-file=" + config.string()},
                                  folder_ / "daemon.log"));
        ASSERT_TRUE(wait_for([&] { return !daemon_.running() || test_bus_.connect(address_); },
                             startup_limit) &&
                    daemon_.running())
            << "the private message bus did not come up:\n"
            << daemon_.output();

        if (c.stand_in == Stand_in::bus_only)
            return;

        const std::string parameters = std::string("{\"CanPowerOff\": \"") + c.can_power_off + "\"}";
        ASSERT_TRUE(mock_.start({TAVIRCONV_MOCK_PYTHON, "-m", "dbusmock", "--system", "--template",
                                 "logind", "--parameters", parameters},
                                folder_ / "mock.log"));
        ASSERT_TRUE(wait_for([&] { return !mock_.running() || test_bus_.name_has_owner(login_service); },
                             startup_limit) &&
                    mock_.running())
            << "the stand-in login manager did not appear on the bus:\n"
            << mock_.output();

        if (*c.power_off_error != '\0') {
            const std::string failure = test_bus_.make_power_off_fail(c.power_off_error);
            ASSERT_EQ(failure, "");
        }
    }

    void TearDown() override {
        if (HasFailure()) {
            std::cerr << "stand-in login manager output:\n" << mock_.output()
                      << "message bus output:\n" << daemon_.output();
        }
        mock_.stop();
        daemon_.stop();
        if (saved_address_)
            setenv(address_variable, saved_address_->c_str(), 1);
        else
            unsetenv(address_variable);
        if (!folder_.empty()) {
            std::error_code ignored;
            fs::remove_all(folder_, ignored);
        }
    }

    fs::path folder_;
    std::string address_;
    std::optional<std::string> saved_address_;
    Child daemon_;
    Child mock_;
    Test_bus test_bus_;
};

TEST_P(Power_down, AsksTheLoginManagerAndReportsTheOutcome) {
    const Case& c = GetParam();

    // Never call power_down unless the system bus it will use is this test's
    // own socket.
    const char* address = std::getenv(address_variable);
    ASSERT_NE(address, nullptr);
    ASSERT_EQ(std::string(address), address_)
        << "refusing to run: the system bus address is not this test's own socket";
    ASSERT_EQ(address_.rfind("unix:path=" + folder_.string() + "/", 0), 0u);

    EXPECT_EQ(tavirconv::power_down(), c.expected_text);

    if (c.stand_in == Stand_in::login_manager) {
        EXPECT_EQ(test_bus_.power_off_calls(), c.expected_power_off_calls);
    }
}

const Case cases[] = {
    {"allowed", Stand_in::login_manager, "yes", "", "Shutdown Initiated", {"false"}},
    {"challenge", Stand_in::login_manager, "challenge", "", "", {}},
    {"not_allowed", Stand_in::login_manager, "no", "", "", {}},
    {"not_available", Stand_in::login_manager, "na", "", "", {}},
    {"access_denied", Stand_in::login_manager, "yes", "org.freedesktop.DBus.Error.AccessDenied",
     "Shutdown failed with 13", {"false"}},
    {"timed_out", Stand_in::login_manager, "yes", "org.freedesktop.DBus.Error.Timeout",
     "Shutdown failed with 110", {"false"}},
    {"no_login_manager", Stand_in::bus_only, "", "", "", {}},
    {"no_bus", Stand_in::nothing, "", "", "", {}},
};

INSTANTIATE_TEST_SUITE_P(StandInLoginManager, Power_down, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A whole run with the power-down option: the login manager is asked only
// once the new database is in place and on the disk. The stand-in notes what
// the run's folder holds when it is called; the file layer's steps are
// logged through its test seam.
std::vector<tavirconv::file_step> steps;
int log_step(tavirconv::file_step step) {
    steps.push_back(step);
    return 0;
}

class Run_then_power_down : public Power_down {};

class powering_front_end : public tavirconv::testing::recording_front_end {
public:
    std::vector<tavirconv::file_step> steps_before;
    std::string power_down() override {
        steps_before = steps;
        return tavirconv::power_down();
    }
};

TEST_P(Run_then_power_down, AfterTheDatabaseIsOnTheDisk) {
    const char* address = std::getenv(address_variable);
    ASSERT_NE(address, nullptr);
    ASSERT_EQ(std::string(address), address_)
        << "refusing to run: the system bus address is not this test's own socket";
    const fs::path run_folder = folder_ / "run";
    const fs::path note = folder_ / "power-off-note";
    fs::create_directory(run_folder);
    ASSERT_EQ(test_bus_.make_power_off_note(run_folder, note), "");

    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i) {
        tavirconv::testing::star_fields f;
        f.number = std::to_string(i + 1);
        lines.push_back(tavirconv::testing::sao_line(f));
    }
    std::ofstream(run_folder / "sao_complete.txt", std::ios::binary) << tavirconv::testing::catalogue_text(lines);
    std::ofstream(run_folder / "sao_tavr.dat", std::ios::binary) << "an older database";

    const fs::path before = fs::current_path();
    fs::current_path(run_folder);
    steps.clear();
    tavirconv::set_file_step_check(log_step);
    powering_front_end ops;
    ops.powerdown = true;
    const tavirconv::run_result r = tavirconv::start_run(ops);
    tavirconv::set_file_step_check(nullptr);
    fs::current_path(before);

    EXPECT_EQ(r.ending, tavirconv::run_ending::completed);
    EXPECT_EQ(ops.status, "Shutdown Initiated");
    EXPECT_EQ(test_bus_.power_off_calls(), std::vector<std::string>{"false"});
    // The replacement, then the folder's sync, were the last steps before it.
    ASSERT_GE(ops.steps_before.size(), 2u);
    EXPECT_EQ(ops.steps_before[ops.steps_before.size() - 2], tavirconv::file_step::replace);
    EXPECT_EQ(ops.steps_before.back(), tavirconv::file_step::sync_folder);
    EXPECT_EQ(ops.steps_before, steps);
    // At the call, the folder held the new database whole and nothing else of
    // the run's.
    EXPECT_EQ(read_text(note), "sao_complete.txt sao_tavr.dat | " +
                                   std::to_string(tavirconv::header_size + 150 * tavirconv::record_size));
}

const Case allowed_case[] = {cases[0]};
INSTANTIATE_TEST_SUITE_P(StandInLoginManager, Run_then_power_down, testing::ValuesIn(allowed_case),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
