// TADOForm, the database object: one open database under its ID. For now it
// holds only its ID; connections and table objects come with the databases.
#ifndef KX_PLUGIN_DATABASE_DBFORM_H
#define KX_PLUGIN_DATABASE_DBFORM_H

#include <string>

namespace kx::plugin {

class TADOTableForm;

class TADOForm {
public:
    explicit TADOForm(std::string id) : id_(std::move(id)) {}
    TADOForm(const TADOForm&) = delete;
    TADOForm& operator=(const TADOForm&) = delete;
    ~TADOForm();

    // The ID the database is registered under.
    const std::string& ID() const { return id_; }

    // The open table object named name (any letter case), or nullptr.
    TADOTableForm* FindTable(const std::string& name) const;

    // Closes the database's table objects and its connection.
    void Close();

private:
    std::string id_;
};

} // namespace kx::plugin

#endif
