/*
 * Computes a sum, minimum, maximum or average over one numeric column of a table object's data
 * set, and replaces text in one column across all its records. Each action finds the field named
 * in p[2], commits pending edits, disables the controls and remembers the bookmark, then walks the
 * records from First. Scope guards return to the bookmark and re-enable the controls on every
 * exit. Aggregate writes its result to the variable named in p[3] on every path, and that result
 * is "0" unless a value was formatted.
 */
#include "plugin/tables/AggregateActions.h"

#include "platform/dataset/NumberFormat.h"
#include "plugin/base/ErrorReporting.h"
#include "plugin/base/Messages.h"
#include "plugin/base/Tokens.h"
#include "plugin/objects/DBTable.h"

#include <cmath>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

enum AggregateOp { aoSum = 1, aoMin = 2, aoMax = 3, aoAvg = 4 };

bool IsAggregateKind(FieldKind k) {
    switch (k) {
    case ftSmallInt:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftBigInt:
        return true;
    default:
        return false;
    }
}

// A null field counts as 0 in every aggregate: 4, null and 8 sum to 12 and average 12 / 3 = 4.
long double ReadValue(const Field& f) {
    if (f.IsNull()) {
        return 0;
    }
    switch (f.DataType()) {
    case ftFloat:
    case ftBCD:
        return f.AsFloat();
    case ftCurrency:
        return f.AsCurrency();
    case ftBigInt:
        // Read whole: a 32-bit read would wrap large values.
        return static_cast<long double>(f.AsLargeInt());
    default:
        return f.AsInteger();
    }
}

// A display format takes precedence. Otherwise float and BCD give 15 general digits, currency uses
// the locale's currency decimals, and other kinds truncate toward zero, so an integer average of
// 3.5 gives "3".
std::string FormatResult(const Field& f, long double a) {
    const FormatSettings& fs = FormatSettings::Current();
    if (!f.DisplayFormat().isEmpty()) {
        return FormatFloat(f.DisplayFormat(), double(a), fs).toStdString();
    }
    switch (f.DataType()) {
    case ftFloat:
    case ftBCD:
        return FormatGeneral(double(a), 15, fs).toStdString();
    case ftCurrency:
        return FormatFixed(double(a), fs.currencyDecimals, fs).toStdString();
    default:
        return std::to_string(static_cast<long long>(std::trunc(a)));
    }
}

// Enables the controls when the scope ends.
struct ControlsOff {
    DataSet& ds;
    explicit ControlsOff(DataSet& d) : ds(d) { ds.DisableControls(); }
    ~ControlsOff() { ds.EnableControls(); }
};

void Aggregate(TADOTableForm& t, const ActionParams& p, AggregateOp op) {
    std::string result = "0";
    // Destroyed just before result and after every later local, so it writes the final value,
    // which is "0" on the early returns.
    struct Write {
        const std::string& var;
        std::string& value;
        ~Write() {
            try {
                WriteResult(var, value);
            } catch (...) {
                // The host refused the variable; nothing more can be told.
            }
        }
    } write{p[3], result};

    DataSet& ds = t.ADODataSet();
    // An inactive data set is treated like an unknown field name.
    Field* f = ds.Active() ? ds.FindField(QString::fromStdString(p[2])) : nullptr;
    if (!f) {
        ReportError(LoadString(msInvalidFieldName));
        return;
    }
    if (!IsAggregateKind(f->DataType())) {
        ReportError(LoadString(msFieldNotNumeric));
        return;
    }
    try {
        t.CommitEdits(false);
        // Built before Back, so the return to the bookmark runs while the controls are still
        // disabled, and only then are they enabled.
        ControlsOff off(ds);
        Bookmark b = ds.GetBookmark();
        struct Back {
            TADOTableForm& t;
            Bookmark& b;
            ~Back() { t.ReturnToBookmark(b); }
        } back{t, b};
        long double a = 0;
        // The first record seeds Min and Max: for 5, 3 and 9, Min takes 5, then 3.
        bool first = true;
        ds.First();
        do {
            const long double v = ReadValue(*f);
            if (op == aoSum || op == aoAvg) {
                a += v;
            } else if (op == aoMin) {
                if (first || a > v) {
                    a = v;
                }
            } else if (first || a < v) {
                a = v;
            }
            first = false;
            ds.Next();
        } while (!ds.Eof());
        if (op == aoAvg) {
            // An empty table averages to 0 rather than failing on 0 / 0.
            const int n = ds.RecordCount();
            a = n > 0 ? a / n : 0;
        }
        result = FormatResult(*f, a);
    } catch (const std::exception& e) {
        // Nothing after the formatting throws, so the result is still "0".
        ReportException(e);
    }
}

} // namespace

void SumAction(TADOTableForm& t, const ActionParams& p) {
    Aggregate(t, p, aoSum);
}

void MinAction(TADOTableForm& t, const ActionParams& p) {
    Aggregate(t, p, aoMin);
}

void MaxAction(TADOTableForm& t, const ActionParams& p) {
    Aggregate(t, p, aoMax);
}

void AvgAction(TADOTableForm& t, const ActionParams& p) {
    Aggregate(t, p, aoAvg);
}

// Any field kind is accepted; values are matched and changed through their Text.
void StrReplaceAction(TADOTableForm& t, const ActionParams& p) {
    DataSet& ds = t.ADODataSet();
    Field* f = ds.Active() ? ds.FindField(QString::fromStdString(p[2])) : nullptr;
    if (!f) {
        ReportError(LoadString(msInvalidFieldName));
        return;
    }
    const std::string& find = p[3];
    const QString replacement = QString::fromStdString(p[4]);
    try {
        t.CommitEdits(false);
        ControlsOff off(ds);
        Bookmark b = ds.GetBookmark();
        struct Back {
            TADOTableForm& t;
            Bookmark& b;
            ~Back() { t.ReturnToBookmark(b); }
        } back{t, b};
        // Every record once, also when a changed value moves it in a sorted order.
        std::vector<Bookmark> records;
        if (!ds.IsEmpty()) {
            for (ds.First(); !ds.Eof(); ds.Next()) {
                records.push_back(ds.GetBookmark());
            }
        }
        try {
            for (const Bookmark& r : records) {
                ds.GotoBookmark(r);
                const QString x = f->Text();
                // An empty search on an empty field writes the replacement whole instead of
                // calling ReplaceAll.
                const QString y =
                    find.empty() && x.isEmpty()
                        ? replacement
                        : QString::fromStdString(ReplaceAll(x.toStdString(), find, p[4]));
                // Unchanged records are neither edited nor posted.
                if (y != x) {
                    ds.Edit();
                    f->SetText(y);
                    ds.Post();
                }
            }
        } catch (...) {
            // The record that failed keeps its old value.
            if (ds.State() == dsEdit || ds.State() == dsInsert) {
                // Cancelled before the rethrow so that the Back guard's ReturnToBookmark, which
                // posts an edited record, does not post the failed value.
                ds.Cancel();
            }
            throw;
        }
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

} // namespace kx::plugin
