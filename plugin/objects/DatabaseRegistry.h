// The database registry: the open database objects in the order they were
// opened, found by ID without regard to letter case. It owns them.
#pragma once

#include "plugin/objects/DBForm.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx::plugin {

class DatabaseRegistry {
public:
    DatabaseRegistry() = default;
    DatabaseRegistry(const DatabaseRegistry&) = delete;
    DatabaseRegistry& operator=(const DatabaseRegistry&) = delete;
    ~DatabaseRegistry() { CloseAll(); }

    // The database registered under id (any letter case), or nullptr.
    TADOForm* Find(std::string_view id) const;

    // Registers form under its ID, after the ones already there; returns it.
    TADOForm* Add(std::unique_ptr<TADOForm> form);

    // Closes and frees the database registered under id; false when none is.
    bool Close(std::string_view id);

    // Closes and frees every database, first opened first, and empties the list.
    void CloseAll();

    // The databases in registration order.
    std::vector<TADOForm*> Databases() const;

    size_t Count() const { return forms_.size(); }

private:
    std::vector<std::unique_ptr<TADOForm>> forms_;
};

// The library's registry, created at load and freed at unload.
DatabaseRegistry& Databases();

// Creates the registry (at load) and frees it with what it still holds (at unload).
void CreateDatabaseRegistry();
void FreeDatabaseRegistry();

} // namespace kx::plugin
