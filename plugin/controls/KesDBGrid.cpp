/*
 * Adds sorting and searching on top of KesBasicDBGrid. A title click builds a new list from
 * sortFields_ with TitleClickSortFields and passes it to SortByFields. SortByFields checks each
 * field's kind and builds a text like "[Name] ASC,[City] DESC", then hands it either to the data
 * set as index field names or to OnUserSort; sortFields_ changes only when that succeeds.
 * FieldSortMarker reads sortFields_ to draw the title markers. SearchFirst remembers the value and
 * SearchNext reuses it; both run Search, which walks records and columns and makes the first
 * matching cell current.
 */
#include "plugin/controls/KesDBGrid.h"

#include "platform/dataset/DataSet.h"
#include "plugin/base/Application.h"

#include <QApplication>

namespace kx::plugin {

using namespace kx::dataset;

namespace {

// Enables the data set's controls again when the scope ends.
struct ControlsOff {
    DataSet& ds;
    explicit ControlsOff(DataSet& d) : ds(d) { ds.DisableControls(); }
    ~ControlsOff() { ds.EnableControls(); }
};

} // namespace

KesDBGrid::KesDBGrid(QWidget* parent) : KesBasicDBGrid(parent) {}

void KesDBGrid::SetMultiColSort(bool on) {
    multiColSort_ = on;
    // With {Name, City} as the list, turning the option off sorts again by {Name} alone.
    if (!on && sortFields_.size() > 1) {
        SortByFields(TSortFields{sortFields_.front()});
    }
}

// Names match without regard to case. In single mode a click on a sorted column flips it and drops
// the rest, and a click on another column gives that column ascending alone. In multi mode the
// clicked column flips in place or is appended ascending. Example: from {Name ASC, City DESC}, a
// multi click on City gives {Name ASC, City ASC}; a single click on Age gives {Age ASC}.
TSortFields KesDBGrid::TitleClickSortFields(const QString& name, bool multi) const {
    TSortFields result;
    bool found = false;
    for (const TSortField& f : sortFields_) {
        if (f.fieldName.compare(name, Qt::CaseInsensitive) == 0) {
            found = true;
            if (!multi) {
                return TSortFields{{f.fieldName, !f.ascending}};
            }
            result.push_back({f.fieldName, !f.ascending});
        } else {
            result.push_back(f);
        }
    }
    if (!found) {
        if (!multi) {
            result.clear();
        }
        result.push_back({name, true});
    }
    return result;
}

void KesDBGrid::TitleButtonClicked(int column, Field* field) {
    // Raise's destructor calls OnTitleBtnClick on every way out: a null field, a finished sort and
    // a sort that throws.
    struct Raise {
        KesDBGrid* g;
        int column;
        Field* field;
        ~Raise() {
            if (g->OnTitleBtnClick) {
                g->OnTitleBtnClick(column, field);
            }
        }
    } raise{this, column, field};
    if (!field) {
        return;
    }
    const Qt::KeyboardModifiers mods = QApplication::queryKeyboardModifiers();
    // Shift or Ctrl adds to the list, and only while multi-column sorting is on.
    const bool multi =
        multiColSort_ && (mods & (Qt::ShiftModifier | Qt::ControlModifier)) != Qt::NoModifier;
    SortByFields(TitleClickSortFields(field->FieldName(), multi));
}

void KesDBGrid::SortByFields(const TSortFields& fields) {
    // Cleared first, so any early return or exception below reports failure.
    sortOk_ = false;
    DataSet* ds = GetDataSet();
    if (!LinkActive() || fields.empty()) {
        return;
    }
    ds->CheckBrowseMode();
    // An assigned OnUserSort takes precedence over the SortWith that was set.
    if (OnUserSort) {
        SortWith = swUserFunc;
    }
    if (SortWith == swUserFunc && !OnUserSort) {
        throw EKesDBGridException("Cannot sort. OnUserSort is not assigned");
    }
    if (SortWith == swIndex) {
        // The data sets of this layer sort by field names only.
        throw EKesDBGridException("Cannot sort. An index property is missing");
    }
    WaitCursor wait;
    // Declared after the wait cursor, so the controls are enabled again before the cursor returns,
    // on a throw as well.
    ControlsOff off(*ds);
    TSortFields list = fields;
    TSortFields used;
    QString text;
    for (TSortField& entry : list) {
        entry.fieldName = entry.fieldName.trimmed();
        Field* f = ds->FieldByName(entry.fieldName);
        const FieldKind k = f->DataType();
        if (IsBlobKind(k) || IsStreamKind(k) || k == ftBytes || k == ftVarBytes || k == ftCursor ||
            k == ftADT || k == ftArray || k == ftReference || k == ftDataSet) {
            // With BeepOnError an unsortable field is skipped with a beep and the rest still sort:
            // {Photo, Name} with Photo a BLOB gives "[Name] ASC". Without it the whole sort fails.
            if (BeepOnError) {
                QApplication::beep();
                continue;
            }
            throw EKesDBGridException("Cannot sort a binary or special field");
        }
        if (!text.isEmpty()) {
            text += ",";
        }
        text += "[" + entry.fieldName + "]" + (entry.ascending ? " ASC" : " DESC");
        used.push_back(entry);
    }
    // When every field was skipped, nothing is sorted and sortOk_ stays false.
    if (used.empty()) {
        return;
    }
    if (SortWith == swFields) {
        ds->SetIndexFieldNames(text);
        sortFields_ = used;
        sortOk_ = true;
    } else {
        bool ok = false;
        // ok stays false unless the handler sets it. used is passed by reference, so the list
        // stored on success includes any change the handler made.
        OnUserSort(used, text, ok);
        if (ok) {
            sortFields_ = used;
            sortOk_ = true;
        }
    }
    viewport()->update();
}

// Also leaves the marker it found in SortMarker; a column not in the list gets smNone.
TSortMarker KesDBGrid::FieldSortMarker(Field* field) {
    if (!field) {
        return smNone;
    }
    for (const TSortField& f : sortFields_) {
        if (f.fieldName.compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
            SortMarker = f.ascending ? smUp : smDown;
            return SortMarker;
        }
    }
    return smNone;
}

bool KesDBGrid::SearchFirst(const QVariant& value, int& gridColumn, Field*& field, bool focus,
                            bool wholeValue, bool caseSensitive) {
    if (searchFields_.isEmpty() || value.isNull() || !value.isValid() ||
        value.toString().isEmpty()) {
        return false;
    }
    searchValue_ = value;
    return Search(true, gridColumn, field, focus, wholeValue, caseSensitive);
}

bool KesDBGrid::SearchNext(int& gridColumn, Field*& field, bool focus, bool wholeValue,
                           bool caseSensitive) {
    if (searchFields_.isEmpty() || searchValue_.isNull() || !searchValue_.isValid() ||
        searchValue_.toString().isEmpty()) {
        return false;
    }
    return Search(false, gridColumn, field, focus, wholeValue, caseSensitive);
}

bool KesDBGrid::Search(bool first, int& gridColumn, Field*& field, bool focus, bool wholeValue,
                       bool caseSensitive) {
    // Cleared first, so a false return always leaves -1 and a null field.
    field = nullptr;
    gridColumn = -1;
    if (!LinkActive()) {
        return false;
    }
    WaitCursor wait;
    DataSet* ds = GetDataSet();
    const QString value = searchValue_.toString();
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int startColumn = 0;
    // SearchFirst starts at column 0 of the first record. SearchNext moves to the next record in
    // row-select mode; otherwise it keeps the record and starts at the column after the selected
    // one.
    if (first) {
        ds->First();
    } else if (Options & dgRowSelect) {
        ds->Next();
    } else {
        startColumn = SelectedIndex() + 1;
    }
    while (!ds->Eof() && !ds->IsEmpty()) {
        for (int c = startColumn; c < int(Columns().size()); ++c) {
            Field* f = ColumnField(c);
            if (!f) {
                continue;
            }
            for (const QString& name : searchFields_) {
                if (name.compare(f->FieldName(), Qt::CaseInsensitive) != 0) {
                    continue;
                }
                // Raw values: a display format must not hide a number or a
                // date from a search for its plain text; picture bytes are
                // no text at all.
                if (f->IsBlob() && f->DataType() != ftMemo) {
                    continue;
                }
                const QString text = f->AsString();
                if (text.isEmpty()) {
                    continue;
                }
                const bool match =
                    wholeValue ? text.compare(value, cs) == 0 : text.contains(value, cs);
                if (match) {
                    field = f;
                    // The indicator takes grid column 0, so data column 2 is reported as grid
                    // column 3.
                    gridColumn = c + (IndicatorWidth() > 0 ? 1 : 0);
                    SetSelectedIndex(c);
                    if (focus && isVisible()) {
                        setFocus();
                    }
                    return true;
                }
            }
        }
        // Records after the first visited one are searched from column 0.
        startColumn = 0;
        const int before = ds->RecNo();
        ds->Next();
        // Ends the loop when Next does not move, even if Eof is not set; a failed search leaves
        // the data set on the last record visited.
        if (ds->RecNo() == before) {
            break;
        }
    }
    return false;
}

} // namespace kx::plugin
