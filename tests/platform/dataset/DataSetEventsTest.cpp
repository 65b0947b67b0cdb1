// Event order of the data set, compared with the expected traces, and the
// controls bracket.
#include <functional>

#include "tests/platform/dataset/DataSetFixture.h"

using namespace kx::dataset;
using namespace kx::dataset::testing;

namespace {
// Turns a brace list of C strings into a QStringList by Latin-1 conversion, so an expected trace
// can be written inline and compared with Recorder::Take() by EXPECT_EQ.
QStringList L(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items)
        out << QString::fromLatin1(s);
    return out;
}
} // namespace

TEST(DataSetOpen, OpenAndCloseTraces) {
    DataSet ds;
    Recorder rec(ds);
    // On a five-row set the open trace ends with AfterScroll because a first record becomes
    // current; the empty open below gives the same trace without it.
    ds.OpenWith(MakeClients());
    EXPECT_EQ(rec.Take(),
              L({"BeforeOpen", "StateChange:Browse", "DataChange", "AfterOpen", "AfterScroll"}));
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    // Closing reports the move to Inactive between BeforeClose and AfterClose and drops the
    // fields, so FieldCount falls to zero.
    ds.Close();
    EXPECT_EQ(rec.Take(), L({"BeforeClose", "StateChange:Inactive", "AfterClose"}));
    EXPECT_EQ(ds.FieldCount(), 0);

    // An empty result raises no scroll event.
    ds.OpenWith(MakeClients(0));
    EXPECT_EQ(rec.Take(), L({"BeforeOpen", "StateChange:Browse", "DataChange", "AfterOpen"}));
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.IsEmpty());
    // With no rows the position is 0, and Bof and Eof hold at the same time.
    EXPECT_EQ(ds.RecNo(), 0);
}

TEST(DataSetOpen, OpenerFailureLeavesTheSetClosed) {
    DataSet ds;
    // The opener throws before any record set exists, so this checks that a failing Open leaves
    // nothing half open.
    ds.SetOpener([]() -> std::shared_ptr<kx::data::RecordSet> {
        throw DatabaseError(QStringLiteral("no such table"));
    });
    EXPECT_THROW(ds.Open(), DatabaseError);
    // After the throw the state is still Inactive, and a scroll on the closed set throws instead
    // of doing nothing.
    EXPECT_EQ(ds.State(), dsInactive);
    EXPECT_THROW(ds.Next(), DatabaseError);
}

// One row of the scroll table: setup runs before the trace is cleared, so only op's events are
// compared with trace, then the position and the Bof and Eof flags are checked.
struct ScrollCase {
    const char* name;
    std::function<void(DataSet&)> setup;
    std::function<void(DataSet&)> op;
    QStringList trace;
    int recNo;
    bool bof, eof;
};

TEST_F(DataSetTest, ScrollEventsAtEveryPosition) {
    const QStringList moved = L({"BeforeScroll", "DataChange", "AfterScroll"});
    // Written by the GotoBookmark setup and read by its op; it lives outside the table because
    // both lambdas capture it by reference.
    Bookmark saved;
    // Moving raises BeforeScroll, DataChange and AfterScroll, and First or Last raise all three
    // even when already there; not moving (Next at Eof, Prior at Bof, Locate not found) raises
    // BeforeScroll alone. SetRecNo to the current record raises nothing, and SetRecNo(99) stops at
    // 5 without setting Eof, unlike MoveBy(10). Sorting by Name descending gives Eve, Dave, Carol,
    // Bob, Alice, so Bob stays current, goes from 2 to 4, and only DataChange is raised.
    const ScrollCase cases[] = {
        {"Next from the first", nullptr, [](DataSet& d) { d.Next(); }, moved, 2, false, false},
        {"Next on the last", [](DataSet& d) { d.SetRecNo(5); }, [](DataSet& d) { d.Next(); },
         L({"BeforeScroll", "AfterScroll"}), 5, false, true},
        {"Next at EOF", [](DataSet& d) { d.Last(); }, [](DataSet& d) { d.Next(); },
         L({"BeforeScroll"}), 5, false, true},
        {"Prior at BOF", nullptr, [](DataSet& d) { d.Prior(); }, L({"BeforeScroll"}), 1, true,
         false},
        {"Prior on the first, BOF not yet set",
         [](DataSet& d) {
             // Next then Prior lands on record 1 with Bof still false; the Prior under test then
             // sets Bof, raising BeforeScroll and AfterScroll but no DataChange, since the record
             // is the same.
             d.Next();
             d.Prior();
         },
         [](DataSet& d) { d.Prior(); }, L({"BeforeScroll", "AfterScroll"}), 1, true, false},
        {"Prior from the second", [](DataSet& d) { d.SetRecNo(2); }, [](DataSet& d) { d.Prior(); },
         moved, 1, false, false},
        {"First on the first", nullptr, [](DataSet& d) { d.First(); }, moved, 1, true, false},
        {"Last on the last", [](DataSet& d) { d.Last(); }, [](DataSet& d) { d.Last(); }, moved, 5,
         false, true},
        {"MoveBy past the end", nullptr, [](DataSet& d) { d.MoveBy(10); },
         L({"BeforeScroll", "DataChange", "AfterScroll"}), 5, false, true},
        {"RecNo to the current", nullptr, [](DataSet& d) { d.SetRecNo(1); }, {}, 1, true, false},
        {"RecNo to another", nullptr, [](DataSet& d) { d.SetRecNo(3); }, moved, 3, false, false},
        {"RecNo beyond the count", nullptr, [](DataSet& d) { d.SetRecNo(99); }, moved, 5, false,
         false},
        {"Locate found", nullptr, [](DataSet& d) { d.Locate("Name", "Dave"); }, moved, 4, false,
         false},
        {"Locate not found", [](DataSet& d) { d.SetRecNo(2); },
         [](DataSet& d) { d.Locate("Name", "Zed"); }, L({"BeforeScroll"}), 2, false, false},
        {"GotoBookmark",
         [&saved](DataSet& d) {
             // The bookmark is taken on record 4 and the set then moves to 2, so going to the
             // bookmark is a real move.
             d.SetRecNo(4);
             saved = d.GetBookmark();
             d.SetRecNo(2);
         },
         [&saved](DataSet& d) { d.GotoBookmark(saved); }, moved, 4, false, false},
        {"Requery", [](DataSet& d) { d.SetRecNo(3); }, [](DataSet& d) { d.Requery(); }, moved, 1,
         true, false},
        {"Sort", [](DataSet& d) { d.SetRecNo(2); },
         [](DataSet& d) { d.SetIndexFieldNames("[Name] DESC"); }, L({"DataChange"}), 4, false,
         false},
    };
    // Each case reopens a fresh five-row set, so a move, sort or requery from an earlier case does
    // not carry over.
    for (const ScrollCase& c : cases) {
        ds.OpenWith(MakeClients());
        if (c.setup)
            c.setup(ds);
        // Drops the open and setup events so the comparison sees only the operation's own trace.
        rec.Take();
        c.op(ds);
        EXPECT_EQ(rec.Take(), c.trace) << c.name;
        EXPECT_EQ(ds.RecNo(), c.recNo) << c.name;
        EXPECT_EQ(ds.Bof(), c.bof) << c.name;
        EXPECT_EQ(ds.Eof(), c.eof) << c.name;
    }
}

TEST_F(DataSetTest, ScrollOnAnEmptySetRaisesOnlyBeforeScroll) {
    ds.OpenWith(MakeClients(0));
    rec.Take();
    // On an empty set Next and Prior each raise only BeforeScroll, while First below raises the
    // full moved trace and SetRecNo raises nothing.
    ds.Next();
    ds.Prior();
    EXPECT_EQ(rec.Take(), L({"BeforeScroll", "BeforeScroll"}));
    ds.First();
    EXPECT_EQ(rec.Take(), L({"BeforeScroll", "DataChange", "AfterScroll"}));
    ds.SetRecNo(3);
    EXPECT_EQ(rec.Take(), QStringList());
}

TEST_F(DataSetTest, AppendSetPostTrace) {
    // Append places the new record after the last: RecNo is 6 while RecordCount stays 5 until Post
    // adds it, and the change to Insert is reported between BeforeScroll and NewRecord.
    ds.Append();
    EXPECT_EQ(rec.Take(), L({"BeforeInsert", "BeforeScroll", "StateChange:Insert", "NewRecord",
                             "DataChange", "AfterInsert", "AfterScroll"}));
    EXPECT_EQ(ds.RecNo(), 6);
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_FALSE(ds.Modified());
    // A field change is reported as DataChange with the field's name, and it sets Modified.
    ds.FieldByName("Name")->SetText("Zoe");
    EXPECT_EQ(rec.Take(), L({"DataChange:Name"}));
    EXPECT_TRUE(ds.Modified());
    // Posting returns to Browse, the count becomes 6, and column 1 (Name) of the underlying record
    // set holds the new value.
    ds.Post();
    EXPECT_EQ(rec.Take(), L({"BeforePost", "StateChange:Browse", "DataChange", "AfterPost"}));
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_EQ(ds.RecNo(), 6);
    EXPECT_EQ(Name(), "Zoe");
    EXPECT_EQ(rs->value(1).toString(), "Zoe");
}

TEST_F(DataSetTest, NewRecordDefaultsAreNoModification) {
    // Assigning OnNewRecord replaces the Recorder's hook on it; values set in this handler count
    // as defaults and leave Modified false.
    ds.OnNewRecord = [](DataSet& d) { d.FieldByName("Name")->SetText("Default"); };
    ds.Append();
    EXPECT_FALSE(ds.Modified());
    EXPECT_EQ(Name(), "Default");
    // Unmodified: leaving the record drops it.
    ds.Next();
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.State(), dsBrowse);
}

TEST_F(DataSetTest, EditCancelTrace) {
    ds.SetRecNo(2);
    rec.Take();
    ds.Edit();
    EXPECT_EQ(rec.Take(), L({"BeforeEdit", "StateChange:Edit", "DataChange", "AfterEdit"}));
    ds.FieldByName("Name")->SetText("Changed");
    // Cancel drops the pending "Changed", so Name reads "Bob" again and the position stays on
    // record 2.
    ds.Cancel();
    EXPECT_EQ(rec.Take(), L({"DataChange:Name", "BeforeCancel", "StateChange:Browse", "DataChange",
                             "AfterCancel"}));
    EXPECT_EQ(Name(), "Bob");
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST_F(DataSetTest, MovingPostsAModifiedRecordFirst) {
    ds.Edit();
    ds.FieldByName("Name")->SetText("Alicia");
    rec.Take();
    // Moving off a modified record posts it first, so the post trace comes before the scroll
    // trace; the underlying record set is then on record 2, and going back shows the posted name.
    ds.Next();
    EXPECT_EQ(rec.Take(), L({"BeforePost", "StateChange:Browse", "DataChange", "AfterPost",
                             "BeforeScroll", "DataChange", "AfterScroll"}));
    EXPECT_EQ(rs->recordNumber(), 2);
    ds.Prior();
    EXPECT_EQ(Name(), "Alicia");
}

TEST_F(DataSetTest, EditOnAnEmptySetInserts) {
    ds.OpenWith(MakeClients(0));
    // Edit on an empty set has no record to edit and goes to Insert instead.
    ds.Edit();
    EXPECT_EQ(ds.State(), dsInsert);
}

TEST_F(DataSetTest, DeleteTraceAndPositions) {
    ds.SetRecNo(2);
    rec.Take();
    // Deleting record 2 (Bob) makes the following record, Carol, current, with BeforeScroll and
    // AfterScroll around the delete.
    ds.Delete();
    EXPECT_EQ(rec.Take(),
              L({"BeforeDelete", "BeforeScroll", "DataChange", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(Name(), "Carol");
    ds.Last();
    // With Alice, Carol, Dave and Eve left, deleting the last one, Eve, makes the new last, Dave,
    // current at position 3.
    ds.Delete();
    EXPECT_EQ(Name(), "Dave") << "the new last record is current";
    EXPECT_EQ(ds.RecNo(), 3);
}

TEST_F(DataSetTest, DeleteInEditOrInsertDropsOnlyThePendingChange) {
    ds.Edit();
    ds.FieldByName("Name")->SetText("X");
    // In Edit, Delete discards the pending change and keeps the row; in Insert it discards the new
    // record; on an empty set it throws.
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(Name(), "Alice");
    ds.Append();
    ds.FieldByName("Name")->SetText("New");
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.State(), dsBrowse);
    ds.OpenWith(MakeClients(0));
    EXPECT_THROW(ds.Delete(), DatabaseError);
}

TEST_F(DataSetTest, DisabledControlsSuppressNotificationsButNotDataSetEvents) {
    // Disabling nests, so two DisableControls need two EnableControls; while disabled, data-set
    // events still fire but the data source's StateChange and DataChange do not.
    ds.DisableControls();
    ds.DisableControls();
    ds.Next();
    ds.Edit();
    ds.FieldByName("Name")->SetText("B2");
    ds.Post();
    EXPECT_EQ(rec.Take(), L({"BeforeScroll", "AfterScroll", "BeforeEdit", "AfterEdit", "BeforePost",
                             "AfterPost"}));
    ds.EnableControls();
    EXPECT_EQ(rec.Take(), QStringList()) << "still disabled once";
    // The balancing EnableControls sends one DataChange for everything done while disabled; a
    // further call beyond the balance does nothing.
    ds.EnableControls();
    EXPECT_EQ(rec.Take(), L({"DataChange"}));
    EXPECT_FALSE(ds.ControlsDisabled());
    ds.EnableControls(); // unbalanced: nothing happens
    EXPECT_EQ(rec.Take(), QStringList());

    // A state that differs when enabling is reported first.
    ds.DisableControls();
    ds.Append();
    rec.Take();
    // The state became Insert while disabled, so enabling reports StateChange before DataChange.
    ds.EnableControls();
    EXPECT_EQ(rec.Take(), L({"StateChange:Insert", "DataChange"}));
}

TEST_F(DataSetTest, ReadOnlyRecordSetRefusesChanges) {
    // Changes only canModify and keeps the columns of a client set, here with no rows.
    struct ReadOnlySet : kx::data::ClientRecordSet {
        using ClientRecordSet::ClientRecordSet;
        bool canModify() const override { return false; }
    };
    auto clients = MakeClients(2);
    auto ro = std::make_shared<ReadOnlySet>(clients->columns(), QList<QVector<QVariant>>{});
    ds.OpenWith(ro);
    EXPECT_FALSE(ds.CanModify());
    // Append throws and the set stays in Browse.
    EXPECT_THROW(ds.Append(), DatabaseError);
    EXPECT_EQ(ds.State(), dsBrowse);
}

TEST(DataSetState, Names) {
    EXPECT_EQ(DataSetStateName(dsInactive), "Inactive");
    EXPECT_EQ(DataSetStateName(dsInsert), "Insert");
    EXPECT_EQ(DataSetStateName(dsOpening), "Opening");
    // A number with no name yields an empty string rather than throwing.
    EXPECT_EQ(DataSetStateName(13), "");
}
