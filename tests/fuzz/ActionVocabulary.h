// The actions the action-sequence fuzzer may run, each with a small list of
// values per parameter, so that decoded inputs name real tables, fields,
// options and files and reach deep states instead of failing at the first
// lookup.
#pragma once

#include <string>
#include <vector>

namespace kx::fuzz {

struct ActionVocabulary {
    const char* name;
    // One list per parameter; a value starting with '@' names a file in the
    // run's folder.
    std::vector<std::vector<const char*>> params;
};

// Every action of the plug-in, in registration order.
const std::vector<ActionVocabulary>& Actions();

// The publication subroutines the fuzz host defines; the last is the error handler.
const std::vector<std::string>& Subroutines();

} // namespace kx::fuzz
