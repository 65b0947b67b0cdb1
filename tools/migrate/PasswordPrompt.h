// Asking for a password on the terminal without showing what is typed.
#pragma once

#include <optional>
#include <string>

namespace kx::migrate {

// Writes prompt to the terminal and reads one line from it with echo off;
// nullopt when the process has no terminal.
std::optional<std::string> askPassword(const char* prompt);

} // namespace kx::migrate
