#include "plugin/objects/DatabaseRegistry.h"

#include "plugin/base/Reentry.h"

#include <QString>

#include <algorithm>

namespace kx::plugin {

namespace {

DatabaseRegistry* g_registry = nullptr;

bool SameId(std::string_view a, std::string_view b) {
    if (a == b) {
        return true; // the usual case, asked on every action
    }
    return QString::compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                            QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                            Qt::CaseInsensitive) == 0;
}

} // namespace

TADOForm* DatabaseRegistry::Find(std::string_view id) const {
    for (const auto& form : forms_) {
        if (SameId(form->ID(), id)) {
            return form.get();
        }
    }
    return nullptr;
}

TADOForm* DatabaseRegistry::Add(std::unique_ptr<TADOForm> form) {
    forms_.push_back(std::move(form));
    return forms_.back().get();
}

bool DatabaseRegistry::Close(std::string_view id) {
    auto it = std::find_if(forms_.begin(), forms_.end(),
                           [&](const auto& form) { return SameId(form->ID(), id); });
    if (it == forms_.end()) {
        return false;
    }
    // Take it out of the list first: closing may run host callbacks that look it up.
    std::unique_ptr<TADOForm> form = std::move(*it);
    forms_.erase(it);
    form->Close();
    // A subroutine of one of its tables may have closed it; the code that ran
    // the subroutine still holds it.
    ReleaseAfterEntry(std::move(form));
    return true;
}

void DatabaseRegistry::CloseAll() {
    while (!forms_.empty()) {
        std::unique_ptr<TADOForm> form = std::move(forms_.front());
        forms_.erase(forms_.begin());
        form->Close();
        ReleaseAfterEntry(std::move(form));
    }
}

std::vector<TADOForm*> DatabaseRegistry::Databases() const {
    std::vector<TADOForm*> out;
    for (const auto& form : forms_) {
        out.push_back(form.get());
    }
    return out;
}

DatabaseRegistry& Databases() {
    if (!g_registry) {
        g_registry = new DatabaseRegistry();
    }
    return *g_registry;
}

void CreateDatabaseRegistry() {
    Databases();
}

void FreeDatabaseRegistry() {
    delete g_registry;
    g_registry = nullptr;
}

} // namespace kx::plugin
