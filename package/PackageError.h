// The one exception the package library throws: a package (or an input for
// one) that cannot be read or written, with a message for the user.
#pragma once

#include <stdexcept>
#include <string>

namespace kx::package {

class PackageError : public std::runtime_error {
public:
    explicit PackageError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace kx::package
