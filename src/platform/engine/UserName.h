#pragma once
// Who runs the program: the windows show it, and a class record names the account it came from.
#include <QString>

namespace platform {

// The login name of the user running the program, or an empty string when unknown.
QString userName();

} // namespace platform
