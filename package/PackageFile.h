// Writes a launcher with its package to disk through the file seam, so that
// the output is either the old file or the complete new one.
#pragma once

#include "package/PackageWriter.h"

#include <string>

namespace kx::package {

// Reads launcherPath, appends the writer's package and puts the result at
// outputPath, executable. The file is staged beside outputPath and replaced
// in one step; on failure the staged file is removed. Throws PackageError.
void writePackagedLauncher(const PackageWriter& writer, const std::string& launcherPath,
                           const std::string& outputPath);

} // namespace kx::package
