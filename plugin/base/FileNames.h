// Names and files in parameters. Paths are built with "/"; splitting accepts
// "/", "\" and ":" so that names written for Windows still split.
#pragma once

#include <string>
#include <string_view>

namespace kx::plugin {

// "[name]" when the name contains a blank, else the name.
std::string BracketIfSpaced(std::string_view name);

// file when folder is ""; folder + file when folder ends in "/" or "\";
// otherwise folder + "/" + file.
std::string JoinPath(std::string_view folder, std::string_view file);

// Whether the name has a folder part: something up to a last "/", "\" or ":".
bool HasFolderPart(std::string_view name);

// One leading "!" removed; a name without a folder part is then joined to the
// host variable [PubDir] when that is set. A failing variable read leaves the
// name unprefixed.
std::string ResolveFileName(std::string_view name);

} // namespace kx::plugin
