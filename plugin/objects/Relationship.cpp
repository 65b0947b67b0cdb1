/*
 * Keeps, for each master table object, a list of detail entries; each entry holds its field pairs
 * and a prebuilt SELECT template. Defining a link rebuilds that template and refreshes the detail
 * at once. DetailStatement fills the template's "%k%" placeholders with SQL literals of the
 * master's current field values. RefreshDetail commits the detail's pending edits before loading
 * that statement into it. RefreshDetails walks a master's whole list; a set of masters already
 * being refreshed keeps two tables linked both ways from recursing. EndRelationship removes one
 * entry, and ForgetRelationships drops a closing table both as master and as detail.
 */
#include "plugin/objects/Relationship.h"

#include "platform/dataset/Field.h"
#include "plugin/objects/DBForm.h"
#include "plugin/objects/DBTable.h"

#include <algorithm>
#include <set>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// Masters whose details are being refreshed right now.
std::set<const TADOTableForm*> g_refreshing;

// A linear search of the listed kinds; the lists here hold at most fourteen entries.
bool OneOf(FieldKind k, std::initializer_list<FieldKind> kinds) {
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// This check comes before the null check in LinkValueLiteral, so a text-like field is quoted from
// AsString even when it is null.
bool IsQuotedLinkKind(FieldKind k) {
    return OneOf(k, {ftChar, ftMemo, ftFixedChar, ftString, ftADT});
}

// Each quote inside the text is doubled, then the whole is wrapped: O'Brien with quote ' gives
// 'O''Brien'.
std::string Quoted(const QString& text, QChar quote) {
    QString v = text;
    v.replace(quote, QString(2, quote));
    return (quote + v + quote).toStdString();
}

std::string BuildTemplate(TADOTableForm& master, const TMasterDetailRec& e,
                          const std::string& selectList) {
    const std::string name = BracketTableName(master.Owner(), e.detail->TableName());
    // An empty select list selects every column.
    std::string s = "SELECT " + (selectList.empty() ? std::string("*") : selectList) + " FROM " +
                    name + " WHERE ";
    for (size_t k = 0; k < e.pairs.size(); ++k) {
        if (k > 0) {
            s += " AND ";
        }
        // Pairs (ID→OrderID) and (Year→Yr) give "... WHERE OrderID=%0% AND Yr=%1%". Detail field
        // names go in as given, and placeholder k is the index of the pair in pairs.
        s += e.pairs[k].detailField.toStdString() + "=%" + std::to_string(k) + "%";
    }
    return s;
}

} // namespace

// Kinds match when they are equal, both whole-number kinds or both real kinds. Otherwise a master
// of any listed kind may link to a text-like detail. An ftInteger master to an ftString detail is
// allowed, but ftString to ftInteger is not, since ftInteger is not in the second list.
bool LinkKindsMatch(FieldKind a, FieldKind b) {
    if (a == b) {
        return true;
    }
    const auto whole = {ftSmallInt, ftInteger, ftWord, ftAutoInc, ftBigInt};
    if (OneOf(a, whole) && OneOf(b, whole)) {
        return true;
    }
    const auto real = {ftFloat, ftCurrency, ftBCD};
    if (OneOf(a, real) && OneOf(b, real)) {
        return true;
    }
    return OneOf(a, {ftChar, ftSmallInt, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
                     ftAutoInc, ftMemo, ftFixedChar, ftString, ftBigInt, ftADT}) &&
           OneOf(b, {ftChar, ftMemo, ftFixedChar, ftString, ftADT});
}

std::string LinkValueLiteral(const Field& f, const ProviderDialect& dialect) {
    const FieldKind k = f.DataType();
    if (IsQuotedLinkKind(k)) {
        return Quoted(f.AsString(), dialect.TextQuote());
    }
    if (f.IsNull()) {
        return "NULL";
    }
    // Values other than text go in the engine's notation, whatever the locale.
    if (IsIntegerKind(k)) {
        // Integers come from AsLargeInt with no grouping, so 1234567 becomes 1234567.
        return std::to_string(f.AsLargeInt());
    }
    if (IsFloatKind(k) || k == ftFMTBcd) {
        // Seventeen significant digits let a double come back unchanged. QString::number always
        // writes '.', whatever the locale.
        return QString::number(f.AsFloat(), 'g', 17).toStdString();
    }
    if (IsDateTimeKind(k)) {
        // The date is formatted in fixed ISO order first; the dialect only wraps it into its own
        // literal form.
        const QString iso = f.AsDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dialect.DateTimeLiteral(iso.toStdString());
    }
    if (k == ftBoolean) {
        return dialect.BooleanLiteral(f.AsBoolean());
    }
    // Other kinds fall back to display text, and an empty text becomes NULL.
    const QString text = f.Text();
    return text.isEmpty() ? std::string("NULL") : Quoted(text, dialect.TextQuote());
}

// An entry is found by the detail's address. A pair already present, compared without regard to
// case, returns before any rebuild or refresh. Otherwise the pair is appended to the existing
// entry, or a new entry is created for it.
void DefineRelationship(TADOTableForm& master, const QString& masterField, TADOTableForm& detail,
                        const QString& detailField, const std::string& selectList) {
    auto& list = master.Relationships();
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->detail == &detail; });
    TMasterDetailRec* entry;
    if (it != list.end()) {
        entry = it->get();
        for (const TFieldPair& p : entry->pairs) {
            if (p.masterField.compare(masterField, Qt::CaseInsensitive) == 0 &&
                p.detailField.compare(detailField, Qt::CaseInsensitive) == 0) {
                return;
            }
        }
        entry->pairs.push_back({masterField, detailField});
    } else {
        auto e = std::make_unique<TMasterDetailRec>();
        e->detail = &detail;
        e->pairs.push_back({masterField, detailField});
        entry = e.get();
        list.push_back(std::move(e));
    }
    // The template is rebuilt from every pair with this call's select list, so a later link to the
    // same detail replaces any earlier select list.
    entry->statementTemplate = BuildTemplate(master, *entry, selectList);
    RefreshDetail(master, *entry);
}

// Erasing the unique_ptr destroys the entry; only the first match is removed, and
// DefineRelationship keeps one entry per detail.
bool EndRelationship(TADOTableForm& master, TADOTableForm& detail) {
    auto& list = master.Relationships();
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->detail == &detail; });
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}

std::string DetailStatement(TADOTableForm& master, const TMasterDetailRec& e) {
    DataSet& ds = master.ADODataSet();
    std::vector<std::string> values(e.pairs.size());
    std::vector<bool> known(e.pairs.size(), false);
    for (size_t k = 0; k < e.pairs.size(); ++k) {
        // A value is known only while the master is active and has the field; otherwise its "%k%"
        // stays in the statement literally.
        if (Field* f = ds.Active() ? ds.FindField(e.pairs[k].masterField) : nullptr) {
            values[k] = LinkValueLiteral(*f, master.Dialect());
            known[k] = true;
        }
    }
    // One pass over the template, so a value that looks like a placeholder
    // stays as it is.
    const std::string& t = e.statementTemplate;
    std::string out;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] == '%') {
            const size_t close = t.find('%', i + 1);
            // close > i + 1 rejects "%%", which has no digits between the signs.
            if (close != std::string::npos && close > i + 1) {
                const std::string digits = t.substr(i + 1, close - i - 1);
                if (std::all_of(digits.begin(), digits.end(),
                                [](char c) { return c >= '0' && c <= '9'; }) &&
                    digits.size() < 6) {
                    const size_t k = size_t(std::stoul(digits));
                    // The scan runs over the template, never over the output. If value 0 is
                    // 'a%1%', the "%1%" it brings in is copied as is.
                    if (k < values.size() && known[k]) {
                        out += values[k];
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        out += t[i++];
    }
    return out;
}

void RefreshDetail(TADOTableForm& master, TMasterDetailRec& e) {
    const std::string sql = DetailStatement(master, e);
    // Pending detail edits are committed as a non-explicit commit before the reload replaces the
    // detail's rows.
    e.detail->CommitEdits(false);
    e.detail->LoadStatementResult(sql);
}

void RefreshDetails(TADOTableForm& master) {
    // A master already in g_refreshing means this call came from its own refresh chain.
    if (master.Relationships().empty() || g_refreshing.count(&master)) {
        return;
    }
    g_refreshing.insert(&master);
    // The destructor takes the master out of the set even when a refresh throws.
    struct Done {
        const TADOTableForm* m;
        ~Done() { g_refreshing.erase(m); }
    } done{&master};
    // A detail's own refresh may end relationships of this list; walk by index.
    auto& list = master.Relationships();
    // The index and size are read again on each turn, so entries erased during a refresh leave no
    // dangling iterator.
    for (size_t i = 0; i < list.size(); ++i) {
        RefreshDetail(master, *list[i]);
    }
}

void ForgetRelationships(TADOTableForm& table) {
    // The table's own list is cleared first; the loop then drops entries in every table of the
    // same owner that use it as detail.
    table.Relationships().clear();
    for (const auto& other : table.Owner().Tables()) {
        auto& list = other->Relationships();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const auto& e) { return e->detail == &table; }),
                   list.end());
    }
}

} // namespace kx::plugin
