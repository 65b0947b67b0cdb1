// KesDBGrid: the table window's grid. Adds sorting by one or several columns
// (title clicks, or SortByFields), sort markers on every sorted column, a
// value search over chosen columns, pictures in BLOB cells and an edit-only
// mode in which Insert and Tab never add records.
//
//   grid.SortByFields({{"Name", true}, {"City", false}}); // "[Name] ASC,[City] DESC"
//   grid.SearchFields() = {"Name"};
//   int column; Field* f;
//   if (grid.SearchFirst("ann", column, f, true, false, false)) ...
#pragma once

#include "plugin/controls/KesBasicDBGrid.h"

#include <QVariant>

namespace kx::plugin {

struct TSortField {
    QString fieldName;
    bool ascending = true;
};
using TSortFields = std::vector<TSortField>;

enum TSortWith { swIndex, swFields, swUserFunc };

class KesDBGrid : public KesBasicDBGrid {
public:
    explicit KesDBGrid(QWidget* parent);

    TSortWith SortWith = swIndex;
    bool ShowGraphics = true;
    bool EditOnly = false;
    bool MultiColSort() const { return multiColSort_; }
    // Turning it off keeps only the first sort field and sorts again.
    void SetMultiColSort(bool on);
    // May sort itself: receives the list (may change it), the sort text and
    // reports success.
    std::function<void(TSortFields& fields, const QString& sortText, bool& ok)> OnUserSort;

    // Sorts the data set by the list; on success the list becomes the
    // current one. Throws EKesDBGridException or the data set's error; a
    // failed sort keeps the previous list.
    void SortByFields(const TSortFields& fields);
    const TSortFields& SortFields() const { return sortFields_; }
    // Forgets the current list (the caller clears the data set's sort).
    void ClearSortFields() { sortFields_.clear(); }
    bool SortSucceeded() const { return sortOk_; }
    // The list a title click on fieldName builds from the current one.
    TSortFields TitleClickSortFields(const QString& fieldName, bool multi) const;

    // Field names the search looks at, in order.
    QStringList& SearchFields() { return searchFields_; }
    // Searches from the first record; false at once for an empty value or
    // field list. On success the found column (a grid column, plus one with
    // the indicator) and field are returned and the cell becomes current.
    bool SearchFirst(const QVariant& value, int& gridColumn, kx::dataset::Field*& field, bool focus,
                     bool wholeValue, bool caseSensitive);
    // Continues after the current cell with the remembered value.
    bool SearchNext(int& gridColumn, kx::dataset::Field*& field, bool focus, bool wholeValue,
                    bool caseSensitive);

protected:
    void TitleButtonClicked(int column, kx::dataset::Field* field) override;
    TSortMarker FieldSortMarker(kx::dataset::Field* field) override;
    bool GraphicsShown() const override { return ShowGraphics; }
    bool MayAddRecords() const override { return !EditOnly || ReadOnly; }

private:
    bool Search(bool first, int& gridColumn, kx::dataset::Field*& field, bool focus,
                bool wholeValue, bool caseSensitive);

    bool multiColSort_ = true;
    TSortFields sortFields_;
    bool sortOk_ = false;
    QStringList searchFields_;
    QVariant searchValue_;
};

} // namespace kx::plugin
