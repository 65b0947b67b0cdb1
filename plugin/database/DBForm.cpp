#include "plugin/database/DBForm.h"

namespace kx::plugin {

TADOForm::~TADOForm() {
    Close();
}

TADOTableForm* TADOForm::FindTable(const std::string&) const {
    // No table objects exist yet.
    return nullptr;
}

void TADOForm::Close() {}

} // namespace kx::plugin
