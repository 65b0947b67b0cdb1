// Master-detail relationships: a detail table object shows only the rows that
// belong to its master's current record, and follows every move of the master.
//
//   DefineRelationship(orders, "ID", lines, "OrderID", "");  // lines shows order 1's rows
//   orders.Next();                                           // ... now order 2's
#pragma once

#include "platform/dataset/FieldKind.h"
#include "plugin/objects/ProviderDialect.h"

#include <QString>
#include <string>
#include <vector>

namespace kx::dataset {
class Field;
}

namespace kx::plugin {

class TADOTableForm;

// One link of a relationship: a master field and the detail field that must equal it.
struct TFieldPair {
    QString masterField;
    QString detailField;
};

// One detail of a master table object.
struct TMasterDetailRec {
    TADOTableForm* detail = nullptr;
    std::vector<TFieldPair> pairs; // in definition order
    // The detail's select statement with "%k%" standing for pair k's value.
    std::string statementTemplate;
};

// Whether a master field of kind a may be linked to a detail field of kind b.
bool LinkKindsMatch(kx::dataset::FieldKind a, kx::dataset::FieldKind b);

// Adds the link masterField = detailField for detail to master's list and
// refreshes the detail. A link already there changes nothing. The caller has
// checked the tables and fields.
void DefineRelationship(TADOTableForm& master, const QString& masterField, TADOTableForm& detail,
                        const QString& detailField, const std::string& selectList);

// Removes master's entry for detail; false when there was none.
bool EndRelationship(TADOTableForm& master, TADOTableForm& detail);

// The detail's statement for the master's current record.
std::string DetailStatement(TADOTableForm& master, const TMasterDetailRec& entry);

// Shows the detail of entry the rows of the master's current record.
void RefreshDetail(TADOTableForm& master, TMasterDetailRec& entry);

// RefreshDetail for every entry of master's list, in order. Does nothing when
// it is already running for master (two tables that are each other's detail).
void RefreshDetails(TADOTableForm& master);

// For a closing table object: frees its own list and removes, without a
// message, every entry of its database's other tables that names it as detail.
void ForgetRelationships(TADOTableForm& table);

// The SQL literal of a link value: text quoted with its quote doubled
// (the dialect's quote), numbers in
// the C locale, dates as date literals, NULL for a null or empty value.
std::string LinkValueLiteral(const kx::dataset::Field& field, const ProviderDialect& dialect);

} // namespace kx::plugin
