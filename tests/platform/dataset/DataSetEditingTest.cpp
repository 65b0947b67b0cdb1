// Post errors with fail, abort and retry; bookmarks across sorting; locate.
#include "tests/platform/dataset/DataSetFixture.h"

using namespace kx::dataset;
using namespace kx::dataset::testing;

// The handler sets the missing Name and asks for a retry. The second attempt succeeds, so the
// handler runs once and the five rows become six.
TEST_F(DataSetTest, PostErrorRetryAfterTheHandlerFixedTheRecord) {
    int calls = 0;
    QString seen;
    ds.OnPostError = [&](DataSet& d, const DatabaseError& e, DataAction& action) {
        ++calls;
        seen = e.message();
        d.FieldByName("Name")->SetText("Fixed");
        action = daRetry;
    };
    ds.Append();
    ds.FieldByName("Amount")->SetText("10");
    ds.Post(); // Name is required and still empty
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "Field 'Name' must have a value");
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_EQ(Name(), "Fixed");
}

TEST_F(DataSetTest, PostErrorFailAndAbortKeepThePendingRecord) {
    struct Case {
        DataAction action;
        bool silent;
    };
    // daFail rethrows the DatabaseError while daAbort turns it into an AbortError. Either way the
    // insert stays pending with its typed Amount, and the record set keeps five rows and no edit
    // in progress.
    for (const Case c : {Case{daFail, false}, Case{daAbort, true}}) {
        ds.OnPostError = [&](DataSet&, const DatabaseError&, DataAction& a) { a = c.action; };
        ds.Append();
        ds.FieldByName("Amount")->SetText("10");
        // Drops the events recorded so far, so the next Take holds only what Post produced.
        rec.Take();
        if (c.silent)
            EXPECT_THROW(ds.Post(), AbortError);
        else
            EXPECT_THROW(ds.Post(), DatabaseError);
        EXPECT_EQ(rec.Take(), QStringList{"BeforePost"}) << "no state change, no AfterPost";
        EXPECT_EQ(ds.State(), dsInsert);
        EXPECT_EQ(ds.FieldByName("Amount")->AsFloat(), 10);
        EXPECT_EQ(rs->recordCount(), 5);
        EXPECT_EQ(rs->editMode(), kx::data::EditMode::None) << "nothing half-written below";
        // The same record posts once the error is gone.
        ds.OnPostError = nullptr;
        ds.FieldByName("Name")->SetText("Later");
        ds.Post();
        EXPECT_EQ(rs->recordCount(), 6);
        ds.Delete();
    }
}

// Name is never filled, so every retry fails again. Post stops after 16 handler calls, throws the
// error and leaves the record in insert state.
TEST_F(DataSetTest, PostErrorRetryingForeverEndsWithTheError) {
    int calls = 0;
    ds.OnPostError = [&](DataSet&, const DatabaseError&, DataAction& a) {
        ++calls;
        a = daRetry;
    };
    ds.Append();
    ds.FieldByName("Amount")->SetText("1");
    EXPECT_THROW(ds.Post(), DatabaseError);
    EXPECT_EQ(calls, 16);
    EXPECT_EQ(ds.State(), dsInsert);
}

TEST_F(DataSetTest, PostErrorOfTheRecordSetReachesTheHandler) {
    // An update the record set refuses: a text where a number belongs is
    // caught when assigned, so make the record set itself fail on update.
    struct FailingSet : kx::data::ClientRecordSet {
        using ClientRecordSet::ClientRecordSet;
        int failures = 1;
        void update() override {
            // The post-decrement lets only the first call fail: 1 > 0 throws and leaves 0, then 0
            // > 0 falls through to the real update. The pending update is cancelled before the
            // throw.
            if (failures-- > 0) {
                cancelUpdate();
                throw kx::data::DataError(QStringLiteral("disk full"));
            }
            ClientRecordSet::update();
        }
    };
    // Copies the single row of a one-row client set, column by column, so the failing set has the
    // same columns and data.
    auto base = MakeClients(1);
    QList<QVector<QVariant>> rows;
    QVector<QVariant> row;
    for (int c = 0; c < base->columnCount(); ++c)
        row << base->value(c);
    rows << row;
    auto failing = std::make_shared<FailingSet>(base->columns(), rows);
    ds.OpenWith(failing);
    QStringList messages;
    ds.OnPostError = [&](DataSet&, const DatabaseError& e, DataAction& a) {
        messages << e.message();
        a = daRetry;
    };
    ds.Edit();
    ds.FieldByName("Name")->SetText("Retried");
    ds.Post();
    EXPECT_EQ(messages, QStringList{"disk full"});
    // Column 1 holds the name; the retried update wrote it.
    EXPECT_EQ(failing->value(1).toString(), "Retried");
}

// In the default order Carol is record 3 and Eve record 5. Sorting by [Name] DESC gives Eve, Dave,
// Carol, Bob, Alice, so Eve becomes record 1 and Carol stays 3. Bookmarks still find Carol, and
// comparing them follows the current order.
TEST_F(DataSetTest, BookmarksSurviveSortingAndDeletes) {
    ds.Locate("Name", "Carol");
    const Bookmark carol = ds.GetBookmark();
    ds.SetRecNo(5);
    const Bookmark eve = ds.GetBookmark();
    ds.SetIndexFieldNames("[Name] DESC");
    EXPECT_EQ(Name(), "Eve") << "the current record stays current";
    EXPECT_EQ(ds.RecNo(), 1);
    ds.GotoBookmark(carol);
    EXPECT_EQ(Name(), "Carol");
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_GT(ds.CompareBookmarks(carol, eve), 0) << "Eve sorts first now";
    ds.SetIndexFieldNames("Code;ID"); // ";" separates fields too
    EXPECT_EQ(ds.IndexFieldNames(), "Code;ID");
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_LT(ds.CompareBookmarks(carol, eve), 0);
    ds.SetIndexFieldNames("");
    EXPECT_EQ(Name(), "Carol");

    // Deleting Eve invalidates only her bookmark, and going to it throws. FreeBookmark invalidates
    // the copy it is given.
    ds.GotoBookmark(eve);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(eve));
    EXPECT_TRUE(ds.BookmarkValid(carol));
    EXPECT_THROW(ds.GotoBookmark(eve), DatabaseError);
    Bookmark copy = carol;
    ds.FreeBookmark(copy);
    EXPECT_FALSE(ds.BookmarkValid(copy));
}

// An unknown field in the sort text throws and keeps both the previous text and the previous
// order.
TEST_F(DataSetTest, SortTextErrorsKeepTheOldOrder) {
    ds.SetIndexFieldNames("[Name] DESC");
    EXPECT_THROW(ds.SetIndexFieldNames("[Nope] ASC"), DatabaseError);
    EXPECT_EQ(ds.IndexFieldNames(), "[Name] DESC");
    ds.First();
    EXPECT_EQ(Name(), "Eve");
}

TEST_F(DataSetTest, SortGivenBeforeOpeningAppliesOnOpen) {
    DataSet other;
    other.SetIndexFieldNames("[Name] DESC");
    other.OpenWith(MakeClients());
    EXPECT_EQ(other.FieldByName("Name")->AsString(), "Eve");
}

// Every case starts at Alice, and a miss leaves the cursor there. Matching is exact and
// case-sensitive unless loPartialKey (prefix) or loCaseInsensitive is given. ID matches both 4 and
// "4". Several fields take a list in field order, a null value matches the first null Photo, and
// "abc" for Amount simply fails to match.
TEST_F(DataSetTest, LocateOptions) {
    struct Case {
        const char* fields;
        QVariant values;
        LocateOptions options;
        bool found;
        const char* name;
    };
    const Case cases[] = {
        {"Name", "carol", 0, false, "Alice"},
        {"Name", "carol", loCaseInsensitive, true, "Carol"},
        {"Name", "Car", 0, false, "Alice"},
        {"Name", "Car", loPartialKey, true, "Carol"},
        {"Name", "da", loPartialKey | loCaseInsensitive, true, "Dave"},
        {"ID", 4, 0, true, "Dave"},
        {"ID", "4", 0, true, "Dave"},
        {"ID;Name", QVariantList{2, "Bob"}, 0, true, "Bob"},
        {"ID;Name", QVariantList{2, "Eve"}, 0, false, "Alice"},
        {"Amount", "abc", 0, false, "Alice"},
        {"Photo", QVariant(), 0, true, "Alice"},
        {"Active", false, 0, true, "Bob"},
    };
    for (const Case& c : cases) {
        ds.First();
        EXPECT_EQ(ds.Locate(c.fields, c.values, c.options), c.found) << c.fields << " " << c.name;
        EXPECT_EQ(Name(), c.name) << c.fields;
    }
    // An unknown field, or two fields given one value, throws instead of returning false.
    EXPECT_THROW(ds.Locate("Nope", 1), DatabaseError);
    EXPECT_THROW(ds.Locate("ID;Name", 1), DatabaseError);
}

TEST_F(DataSetTest, RequeryAndResync) {
    ds.SetRecNo(3);
    rs->setValue(1, QStringLiteral("Changed below"));
    rs->update();
    // Rereads the current record, picking up the value changed directly in the record set.
    ds.Resync();
    EXPECT_EQ(Name(), "Changed below");
    ds.Requery();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_TRUE(ds.Bof());

    // A silent return: the record set is moved directly, then resynchronised.
    ds.Last();
    const Bookmark last = ds.GetBookmark();
    ds.First();
    rec.Take();
    // The record set is moved directly, bypassing the data set. Resync then reports a single
    // DataChange, with no scroll events, and lands on record 5, the last.
    ASSERT_TRUE(ds.RecordSet()->moveToBookmark(last));
    ds.Resync();
    EXPECT_EQ(rec.Take(), QStringList{"DataChange"});
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_FALSE(ds.Bof());
    ds.Next();
    EXPECT_TRUE(ds.Eof());
}

TEST_F(DataSetTest, StateRulesAroundEditing) {
    // Post outside editing throws, while Cancel in browse does nothing and records no events.
    EXPECT_THROW(ds.Post(), DatabaseError) << "not editing";
    ds.Cancel(); // nothing to cancel: no events
    EXPECT_EQ(rec.Take(), QStringList());

    // An unmodified edit is cancelled by CheckBrowseMode, a modified one posted.
    ds.Edit();
    rec.Take();
    ds.CheckBrowseMode();
    EXPECT_EQ(rec.Take(),
              (QStringList{"BeforeCancel", "StateChange:Browse", "DataChange", "AfterCancel"}));
    ds.Edit();
    ds.FieldByName("Code")->SetAsInteger(7);
    ds.CheckBrowseMode();
    EXPECT_EQ(ds.State(), dsBrowse);
    // Column 5 holds Code, so the modified edit was posted.
    EXPECT_EQ(rs->value(5).toInt(), 7);

    // A new record on an empty set, cancelled, leaves it empty at both ends.
    ds.OpenWith(MakeClients(0));
    // A pending append on an empty set counts as record 1. Cancelling it returns to empty, with
    // both Bof and Eof set and RecNo 0.
    ds.Append();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_FALSE(ds.IsEmpty());
    ds.Cancel();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);
}

TEST_F(DataSetTest, NewRecordHandlerFailureDropsTheNewRecord) {
    // When OnNewRecord throws, Append rethrows and drops the new record, so browse state, five
    // rows and Alice as current are all restored.
    ds.OnNewRecord = [](DataSet&) { throw DatabaseError(QStringLiteral("no defaults")); };
    EXPECT_THROW(ds.Append(), DatabaseError);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(Name(), "Alice");
}
