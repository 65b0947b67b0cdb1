// Data sources and links: the record window for grids, field links, and
// detaching that stops every notification.
#include "platform/dataset/DataLink.h"
#include "platform/dataset/FieldDataLink.h"
#include "tests/platform/dataset/DataSetFixture.h"

using namespace kx::dataset;
using namespace kx::dataset::testing;

namespace {

class CountingLink : public DataLink {
public:
    QStringList events;

protected:
    void ActiveChanged() override { events << QStringLiteral("Active"); }
    void DataSetChanged() override { events << QStringLiteral("DataSetChanged"); }
    void DataSetScrolled(int distance) override {
        events << QStringLiteral("Scrolled:%1").arg(distance);
    }
    void LayoutChanged() override { events << QStringLiteral("Layout"); }
    void RecordChanged(Field* f) override {
        events << (f ? QStringLiteral("Record:") + f->FieldName() : QStringLiteral("Record"));
    }
    void EditingChanged() override { events << QStringLiteral("Editing"); }
};

// Names of the window rows as a grid would paint them.
QStringList Rows(DataLink& link, DataSet& ds) {
    QStringList out;
    const int saved = link.ActiveRecord();
    for (int r = 0; r < link.RecordCount(); ++r) {
        link.SetActiveRecord(r);
        out << ds.FieldByName("Name")->AsString();
    }
    link.SetActiveRecord(saved);
    return out;
}

} // namespace

TEST_F(DataSetTest, GridWindowFollowsTheCurrentRecord) {
    CountingLink grid;
    grid.SetDataSource(&rec.source);
    grid.SetBufferCount(3);
    EXPECT_TRUE(grid.Active());
    EXPECT_EQ(grid.RecordCount(), 3);
    EXPECT_EQ(Rows(grid, ds), (QStringList{"Alice", "Bob", "Carol"}));
    EXPECT_EQ(Name(), "Alice") << "painting leaves the current record alone";
    grid.events.clear();

    ds.Next();
    ds.Next();
    EXPECT_EQ(grid.ActiveRecord(), 2);
    ds.Next(); // Dave: the window moves by one
    EXPECT_EQ(grid.events, (QStringList{"Scrolled:0", "Scrolled:0", "Scrolled:1"}));
    EXPECT_EQ(Rows(grid, ds), (QStringList{"Bob", "Carol", "Dave"}));
    EXPECT_EQ(grid.ActiveRecord(), 2);

    ds.First();
    EXPECT_EQ(grid.ActiveRecord(), 0);
    EXPECT_EQ(Rows(grid, ds), (QStringList{"Alice", "Bob", "Carol"}));

    // A new record shows as the last row.
    ds.Last();
    ds.Append();
    ds.FieldByName("Name")->SetText("Zoe");
    EXPECT_EQ(Rows(grid, ds), (QStringList{"Dave", "Eve", "Zoe"}));
    EXPECT_EQ(grid.ActiveRecord(), 2);
    ds.Cancel();
    EXPECT_EQ(Rows(grid, ds), (QStringList{"Carol", "Dave", "Eve"}));

    // A window larger than the data set.
    grid.SetBufferCount(10);
    EXPECT_EQ(grid.RecordCount(), 5);
    EXPECT_EQ(grid.ActiveRecord(), 4);
}

// The rows beside the current one are read once per row for all their
// fields; what was read never outlives a change of the data.
TEST_F(DataSetTest, RowsBesideTheCurrentShowEveryChange) {
    CountingLink grid;
    grid.SetDataSource(&rec.source);
    grid.SetBufferCount(3);
    EXPECT_EQ(Rows(grid, ds), (QStringList{"Alice", "Bob", "Carol"}));
    ds.Next(); // Bob, and Carol beside it read again below
    ds.Edit();
    ds.FieldByName("Name")->SetText("Bert");
    EXPECT_EQ(Rows(grid, ds), (QStringList{"Alice", "Bert", "Carol"}));
    ds.Post();
    ds.Next();
    ds.Edit();
    ds.FieldByName("Name")->SetText("Cleo");
    ds.Post();
    ds.First();
    EXPECT_EQ(Rows(grid, ds), (QStringList{"Alice", "Bert", "Cleo"}));
    ds.Next();
    ds.Delete();
    EXPECT_EQ(Rows(grid, ds), (QStringList{"Alice", "Cleo", "Dave"}));
    // Two fields of one row come from the same read.
    grid.SetActiveRecord(2);
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Dave");
    grid.SetActiveRecord(0);
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Alice");
    grid.SetActiveRecord(1);
}

TEST_F(DataSetTest, DetachingStopsEveryNotification) {
    CountingLink grid;
    grid.SetDataSource(&rec.source);
    grid.events.clear();
    ds.Next();
    ds.Edit();
    ds.FieldByName("Name")->SetText("B");
    ds.Post();
    // One buffered row: every move scrolls the window by one.
    EXPECT_EQ(grid.events, (QStringList{"Scrolled:1", "Editing", "Record", "Record:Name", "Editing",
                                        "DataSetChanged"}));
    grid.events.clear();
    grid.SetDataSource(nullptr);
    EXPECT_EQ(grid.events, QStringList{"Active"});
    grid.events.clear();
    ds.Next();
    ds.Append();
    ds.Cancel();
    ds.Close();
    EXPECT_EQ(grid.events, QStringList());
    EXPECT_EQ(grid.RecordCount(), 0);
}

TEST_F(DataSetTest, DisabledSourceLooksInactive) {
    CountingLink grid;
    grid.SetDataSource(&rec.source);
    rec.Take();
    rec.source.SetEnabled(false);
    EXPECT_EQ(rec.source.State(), dsInactive);
    EXPECT_FALSE(grid.Active());
    ds.Next();
    EXPECT_EQ(rec.Take(), (QStringList{"StateChange:Inactive", "BeforeScroll", "AfterScroll"}))
        << "no data change through a disabled source";
    rec.source.SetEnabled(true);
    EXPECT_TRUE(grid.Active());
    EXPECT_EQ(rec.Take(), QStringList{"StateChange:Browse"});
}

TEST_F(DataSetTest, LinksOutliveTheirSourceAndTheDataSet) {
    CountingLink grid;
    {
        auto local = std::make_unique<DataSet>();
        local->OpenWith(MakeClients());
        DataSource src(local.get());
        grid.SetDataSource(&src);
        EXPECT_TRUE(grid.Active());
        local.reset(); // the source forgets it
        EXPECT_EQ(src.GetDataSet(), nullptr);
        EXPECT_FALSE(grid.Active());
    }
    EXPECT_EQ(grid.GetDataSource(), nullptr);
}

TEST_F(DataSetTest, FieldDataLinkEditsOneField) {
    FieldDataLink link;
    QString editor;
    int shown = 0;
    link.OnDataChange = [&] {
        ++shown;
        editor = link.GetField() ? link.GetField()->Text() : QString();
    };
    link.OnUpdateData = [&] { link.GetField()->SetText(editor); };
    link.SetDataSource(&rec.source);
    link.SetFieldName("Name");
    EXPECT_EQ(editor, "Alice");
    ds.Next();
    EXPECT_EQ(editor, "Bob");
    shown = 0;
    ds.FieldByName("Amount"); // other fields' changes do not repaint this one
    ds.Edit();
    const int afterEdit = shown;
    ds.FieldByName("Amount")->SetText("5");
    EXPECT_EQ(shown, afterEdit);

    // Typing: the control marks the link modified; posting pulls the text in.
    EXPECT_TRUE(link.Edit());
    editor = "Bobby";
    link.Modified();
    ds.Post();
    EXPECT_EQ(Name(), "Bobby");
    EXPECT_FALSE(link.IsModified());

    // With AutoEdit off the control cannot start editing.
    rec.source.AutoEdit = false;
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(ds.State(), dsBrowse);
    link.SetReadOnly(true);
    EXPECT_FALSE(link.CanModify());

    ds.Close();
    EXPECT_EQ(link.GetField(), nullptr);
    ds.OpenWith(MakeClients());
    ASSERT_NE(link.GetField(), nullptr) << "found again after reopening";
    EXPECT_EQ(editor, "Alice");
}

TEST_F(DataSetTest, ReopeningWhileControlsAreDisabled) {
    FieldDataLink link;
    QString editor;
    link.OnDataChange = [&] { editor = link.GetField() ? link.GetField()->Text() : QString(); };
    link.SetDataSource(&rec.source);
    link.SetFieldName("Name");
    ds.SetRecNo(3);
    EXPECT_EQ(editor, "Carol");
    rec.Take();
    ds.DisableControls();
    ds.OpenWith(MakeClients(2));
    EXPECT_EQ(editor, "Carol") << "nothing repainted yet";
    ASSERT_NE(link.GetField(), nullptr);
    EXPECT_EQ(link.GetField()->GetDataSet(), &ds);
    EXPECT_EQ(link.GetField()->AsString(), "Alice") << "the new data set's field";
    ds.EnableControls();
    EXPECT_EQ(editor, "Alice");
    EXPECT_EQ(rec.Take(), (QStringList{"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen",
                                       "AfterScroll", "DataChange"}));
}
