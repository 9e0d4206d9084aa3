#include "app/power_down.h"

#include <systemd/sd-bus.h>

#include <string>
#include <string_view>

namespace tavirconv {

namespace {

constexpr const char* login_service = "org.freedesktop.login1";
constexpr const char* login_object = "/org/freedesktop/login1";
constexpr const char* login_manager = "org.freedesktop.login1.Manager";

// Releases the connection, a reply and an error whichever way power_down
// leaves.
struct Call_state {
    sd_bus* bus = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;

    Call_state() = default;
    Call_state(const Call_state&) = delete;
    Call_state& operator=(const Call_state&) = delete;
    ~Call_state() {
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_close_unref(bus);
    }
};

// True only when the login manager answers "yes" to CanPowerOff: allowed for
// this user with no authentication challenge.
bool may_power_off(Call_state& s) {
    if (sd_bus_call_method(s.bus, login_service, login_object, login_manager, "CanPowerOff",
                           &s.error, &s.reply, "") < 0)
        return false;
    const char* answer = nullptr;
    if (sd_bus_message_read(s.reply, "s", &answer) < 0 || answer == nullptr)
        return false;
    return std::string_view(answer) == "yes";
}

}  // namespace

std::string power_down() {
    Call_state s;
    if (sd_bus_open_system(&s.bus) < 0)
        return {};
    if (!may_power_off(s))
        return {};
    sd_bus_error_free(&s.error);

    // interactive = false: never wait for a password prompt.
    const int r = sd_bus_call_method(s.bus, login_service, login_object, login_manager,
                                     "PowerOff", &s.error, nullptr, "b", 0);
    if (r >= 0)
        return "Shutdown Initiated";

    int code = sd_bus_error_get_errno(&s.error);
    if (code == 0)
        code = -r;
    return "Shutdown failed with " + std::to_string(static_cast<unsigned>(code));
}

}  // namespace tavirconv
