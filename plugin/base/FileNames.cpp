/*
 * Builds and resolves file names given in parameters. ResolveFileName drops a leading "!", keeps
 * any name that HasFolderPart finds a folder in, and otherwise places the name in the publication
 * folder read from [PubDir], joined by JoinPath.
 */
#include "plugin/base/FileNames.h"

#include "plugin/base/HostLink.h"

namespace kx::plugin {

std::string BracketIfSpaced(std::string_view name) {
    if (name.find(' ') != std::string_view::npos) {
        return "[" + std::string(name) + "]";
    }
    return std::string(name);
}

std::string JoinPath(std::string_view folder, std::string_view file) {
    if (folder.empty()) {
        return std::string(file);
    }
    std::string path(folder);
    // path is not empty here, since an empty folder returned early. "/pub" and "a.db" give
    // "/pub/a.db"; "C:\pub\" gives "C:\pub\a.db".
    if (path.back() != '/' && path.back() != '\\') {
        path += '/';
    }
    path += file;
    return path;
}

bool HasFolderPart(std::string_view name) {
    // ":" counts, so a drive-relative name such as "C:a.db" is kept as given.
    return name.find_last_of("/\\:") != std::string_view::npos;
}

std::string ResolveFileName(std::string_view name) {
    if (!name.empty() && name.front() == '!') {
        name.remove_prefix(1);
    }
    if (HasFolderPart(name)) {
        return std::string(name);
    }
    // Any exception from the host read is caught below.
    try {
        const std::string pubDir = GetVariable("[PubDir]");
        if (!pubDir.empty()) {
            return JoinPath(pubDir, name);
        }
    } catch (...) {
        // The publication's folder is unknown: the name stays as given.
    }
    return std::string(name);
}

} // namespace kx::plugin
