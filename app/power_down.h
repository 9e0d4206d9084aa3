#pragma once

#include <string>

namespace tavirconv {

// Asks the login manager (systemd-logind, on the system D-Bus) to power the
// computer off, without interactive authentication. Returns
//   "Shutdown Initiated"            the request was accepted;
//   "Shutdown failed with <errno>"  the request was refused, with the system
//                                   error number of the refusal;
//   ""                              power-off is not allowed for this user
//                                   without a challenge, or the login manager
//                                   could not be asked; nothing was requested.
// Never throws and shows nothing; the text is its only report.
std::string power_down();

}  // namespace tavirconv
