// Host texts: how a text crosses the boundary through a pointer variable.
// Both sides use the C library's malloc and free for these blocks.
#pragma once

#include "platform/host/KxAbi.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace kx::host {

// Releases the block *var holds (if any) and sets *var to NULL.
inline void FreeHostString(char** var) {
    if (var && *var) {
        std::free(*var);
        *var = nullptr;
    }
}

// Releases what *var holds, then stores a malloc'ed copy of text with its NUL.
// Throws std::bad_alloc when memory runs out; *var is then NULL.
inline void SetHostString(char** var, std::string_view text) {
    FreeHostString(var);
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    if (!block) {
        throw std::bad_alloc();
    }
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    *var = block;
}

// Copies the text *var holds (NULL reads as empty) and releases the block,
// also when the copy fails.
inline std::string TakeHostString(char** var) {
    struct Release {
        char** v;
        ~Release() { FreeHostString(v); }
    } release{var};
    return (var && *var) ? std::string(*var) : std::string();
}

// Reads a host variable; a NULL answer or a missing callback is the empty text.
inline std::string GetHostVariable(KxGetVariableFn getVariable, const char* name) {
    if (!getVariable) {
        return {};
    }
    char* result = nullptr;
    // The block is released also when the callback throws after storing it.
    struct Release {
        char** v;
        ~Release() { FreeHostString(v); }
    } release{&result};
    getVariable(name, &result);
    return result ? std::string(result) : std::string();
}

} // namespace kx::host
