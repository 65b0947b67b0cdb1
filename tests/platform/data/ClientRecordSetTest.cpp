/*
 * Tests an in-memory record set built from given columns and rows. It covers moving and counting
 * records, sorting by a sort text, edits kept pending until update or cancelUpdate, adding and
 * deleting, bookmarks, and reading values back unchanged, as UTF-8 text or as views over a whole
 * row. MemorySet gives each test a fresh five-row set of people to change freely. The other tests
 * build their own sets, some with huge or many values so that storage must grow. Record numbers
 * start at 1 and are 0 off the ends, where reading a value throws DataError.
 */
#include "platform/data/ClientRecordSet.h"
#include "platform/data/DataError.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace kx::data;

namespace {

Column column(const QString& name, DataType type, int size = 0) {
    Column c;
    c.name = name;
    c.type = type;
    c.definedSize = size;
    return c;
}

QList<Column> peopleColumns() {
    return {column(QStringLiteral("ID"), DataType::Integer),
            column(QStringLiteral("Name"), DataType::VarWChar, 50),
            column(QStringLiteral("City"), DataType::VarWChar, 50)};
}

class MemorySet : public ::testing::Test {
protected:
    // The names differ only in case (bob and Bob, Anna and anna), and rows 2 and 3 hold nulls.
    // This lets the sort cases show case handling, null placement and stability.
    ClientRecordSet rs{peopleColumns(),
                       {{1, QStringLiteral("bob"), QStringLiteral("Oslo")},
                        {2, QStringLiteral("Anna"), Value()},
                        {3, Value(), QStringLiteral("Bergen")},
                        {4, QStringLiteral("anna"), QStringLiteral("Aal")},
                        {5, QStringLiteral("Bob"), QStringLiteral("Oslo")}}};

    // Walks from the first record to the end, so afterwards the set stands past the last record.
    QList<int> ids() {
        QList<int> out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.value(0).toInt();
        return out;
    }
};

} // namespace

TEST_F(MemorySet, MovesAndCounts) {
    EXPECT_EQ(rs.recordCount(), 5);
    EXPECT_EQ(rs.recordNumber(), 1);
    rs.moveLast();
    // Column names match without regard to case, so "name" finds Name.
    EXPECT_EQ(rs.value(QStringLiteral("name")).toString(), QStringLiteral("Bob"));
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    // Past the last record, recordNumber is 0 and value throws.
    EXPECT_EQ(rs.recordNumber(), 0);
    EXPECT_THROW(rs.value(0), DataError);
    rs.movePrevious();
    EXPECT_EQ(rs.recordNumber(), 5);
    // moveTo(0) fails and leaves the set before the first record.
    EXPECT_FALSE(rs.moveTo(0));
    EXPECT_TRUE(rs.bof());
    EXPECT_TRUE(rs.moveTo(3));
    EXPECT_TRUE(rs.value(1).isNull());
    EXPECT_EQ(rs.value(0).typeId(), QMetaType::Int);
}

TEST_F(MemorySet, SortIsStableTypedAndNullsFirst) {
    struct Case {
        const char* sort;
        QList<int> order;
    } cases[] = {
        {"[Name] ASC", {3, 2, 4, 1, 5}},
        {"Name DESC", {1, 5, 2, 4, 3}},
        {"[City],[Name] DESC", {2, 4, 3, 1, 5}},
        {"ID desc", {5, 4, 3, 2, 1}},
        {"", {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        rs.setSort(QString::fromLatin1(c.sort));
        EXPECT_EQ(ids(), c.order) << c.sort;
    }
    // An unknown column and an unknown direction word both throw.
    EXPECT_THROW(rs.setSort(QStringLiteral("[Nope]")), DataError);
    EXPECT_THROW(rs.setSort(QStringLiteral("Name sideways")), DataError);
}

TEST_F(MemorySet, SortKeepsCurrentRecordAndBookmarks) {
    rs.moveTo(2); // ID 2
    Bookmark b = rs.bookmark();
    rs.setSort(QStringLiteral("ID DESC"));
    EXPECT_EQ(rs.value(0).toInt(), 2);
    // ID DESC puts ID 2 fourth of five, and the current record follows it there.
    EXPECT_EQ(rs.recordNumber(), 4);
    rs.moveFirst();
    ASSERT_TRUE(rs.moveToBookmark(b));
    EXPECT_EQ(rs.value(0).toInt(), 2);
}

TEST_F(MemorySet, EditsAddAndDelete) {
    rs.moveTo(2);
    rs.setValue(1, QStringLiteral("Anne"));
    // setValue starts an edit, which value reads through while originalValue still shows the
    // stored text.
    EXPECT_EQ(rs.editMode(), EditMode::Editing);
    EXPECT_EQ(rs.value(1).toString(), QStringLiteral("Anne"));
    EXPECT_EQ(rs.originalValue(1).toString(), QStringLiteral("Anna"));
    rs.cancelUpdate();
    EXPECT_EQ(rs.value(1).toString(), QStringLiteral("Anna"));

    rs.setValue(QStringLiteral("ID"), QStringLiteral("20")); // coerced to the column type
    rs.update();
    EXPECT_EQ(rs.value(0), Value(20));

    // A new record is not counted until update. After update it is last, number 6.
    rs.addNew();
    EXPECT_EQ(rs.recordCount(), 5);
    rs.setValue(0, 6);
    rs.update();
    EXPECT_EQ(rs.recordCount(), 6);
    EXPECT_EQ(rs.recordNumber(), 6);
    Bookmark six = rs.bookmark();

    rs.moveTo(1);
    Bookmark one = rs.bookmark();
    // Deleting record 1 makes the next one current, the record whose ID was changed to 20. The
    // deleted record's bookmark no longer moves anywhere.
    rs.deleteRecord();
    EXPECT_EQ(rs.value(0).toInt(), 20); // the next record is current
    EXPECT_FALSE(rs.moveToBookmark(one));
    EXPECT_TRUE(rs.moveToBookmark(six));
    rs.deleteRecord();
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(ids(), (QList<int>{20, 3, 4, 5}));

    // A new record cancelled before update leaves the count at 4.
    rs.addNew();
    rs.cancelUpdate();
    EXPECT_EQ(rs.recordCount(), 4);
    // Text that does not convert to Integer throws instead of being stored.
    EXPECT_THROW(rs.setValue(0, QStringLiteral("not a number")), DataError);
}

TEST(ClientRecordSet, KeepsLargeValuesIntact) {
    Column blob = column(QStringLiteral("B"), DataType::LongVarBinary);
    // 3 << 20 is 3 MiB. The zero byte inside checks that the value is not cut at a NUL.
    QByteArray big(3 << 20, 'x');
    big[12345] = '\0';
    ClientRecordSet rs({blob}, {{QByteArray("a")}, {big}, {QByteArray("b")}});
    rs.moveTo(2);
    EXPECT_EQ(rs.value(0).toByteArray(), big);
    rs.moveTo(3);
    EXPECT_EQ(rs.value(0).toByteArray(), QByteArray("b"));
}

// Rows of every size, small ones first (storage grows as rows come), one
// larger than what was kept so far, and enough to need several blocks.
TEST(ClientRecordSet, KeepsRowsOfEverySizeAsStorageGrows) {
    Column blob = column(QStringLiteral("B"), DataType::LongVarBinary);
    ClientRecordSet rs({blob});
    auto valueOf = [](int i) {
        // Row 3 is 100000 bytes and row 4 is 5 MiB, each larger than anything before it. The
        // others run from 1 to 3000 bytes; for example, i = 1 gives 38.
        const int size = i == 3 ? 100000 : i == 4 ? (5 << 20) : 1 + (i * 37) % 3000;
        return QByteArray(size, char('a' + i % 26));
    };
    const int n = 4000;
    for (int i = 0; i < n; ++i)
        rs.appendRow({valueOf(i)});
    ASSERT_EQ(rs.recordCount(), n);
    // Reads from the last row back to the first. Row numbers start at 1, so row i holds valueOf(i
    // - 1).
    for (int i = n; i >= 1; --i) {
        rs.moveTo(i);
        ASSERT_EQ(rs.value(0).toByteArray(), valueOf(i - 1)) << "row " << i;
    }
}

// Every field of a wide row, read one by one, also after the row changed
// length in front of the field read and after moving between rows.
TEST(ClientRecordSet, WideRowsReadFieldByField) {
    QList<Column> cols;
    QList<QVector<Value>> rows;
    for (int c = 0; c < 40; ++c)
        cols << column(QStringLiteral("C%1").arg(c), DataType::VarWChar, 255);
    for (int r = 0; r < 3; ++r) {
        QVector<Value> row;
        for (int c = 0; c < 40; ++c)
            row << (c % 7 == 3 ? Value() : Value(QStringLiteral("r%1c%2").arg(r).arg(c)));
        rows << row;
    }
    ClientRecordSet rs(cols, rows);
    // Checks columns from last to first, with column 20 compared against c20 instead of its
    // original text.
    auto expectRow = [&](int r, const QString& c20) {
        for (int c = 39; c >= 0; --c) {
            Value want = c == 20      ? Value(c20)
                         : c % 7 == 3 ? Value()
                                      : Value(QStringLiteral("r%1c%2").arg(r).arg(c));
            EXPECT_EQ(rs.value(c), want) << "row " << r << " column " << c;
        }
    };
    // moveTo(2) is the second row, r = 1 in the texts.
    rs.moveTo(2);
    expectRow(1, QStringLiteral("r1c20"));
    // A longer value in front of later fields moves them.
    rs.setValue(20, QStringLiteral("a much longer text than before"));
    rs.setValue(12, QStringLiteral("also longer than it was"));
    rs.update();
    // Column 12 is set back to its old text, so in the end only column 20 differs, while both
    // changes have moved later fields.
    rs.setValue(12, QStringLiteral("r1c12"));
    rs.update();
    expectRow(1, QStringLiteral("a much longer text than before"));
    rs.moveNext();
    expectRow(2, QStringLiteral("r2c20"));
    rs.moveFirst();
    expectRow(0, QStringLiteral("r0c20"));
    // "a much longer…" sorts before the "r0c20" and "r2c20" values, so row 1 comes first.
    rs.setSort(QStringLiteral("C20"));
    rs.moveFirst();
    expectRow(1, QStringLiteral("a much longer text than before"));
}

// The UTF-8 read of a value agrees with value() for stored rows, pending
// edits and a new record, and declines values that are not text.
TEST(ClientRecordSet, TextReadsAgreeWithValues) {
    const QList<Column> cols{column(QStringLiteral("T"), DataType::VarWChar, 50),
                             column(QStringLiteral("N"), DataType::Integer)};
    ClientRecordSet rs(cols, {{QStringLiteral("Zoë · Ünal"), 7},
                              {Value(), Value()},
                              {QString(QStringLiteral("")), 1},
                              {QStringLiteral("trailing  "), 2}});
    // It starts non-empty so that each successful read must replace what was there.
    std::string out = "stale";
    auto text = [&](int col) -> std::optional<std::string> {
        if (!rs.textUtf8(col, out))
            return std::nullopt;
        return out;
    };
    // The first row's text as UTF-8 bytes. Row 2's null and row 3's empty text both read as an
    // empty string.
    const std::optional<std::string> want[4] = {std::string("Zo\xc3\xab \xc2\xb7 \xc3\x9cnal"),
                                                std::string(), std::string(),
                                                std::string("trailing  ")};
    std::vector<std::string_view> views;
    for (int r = 1; r <= 4; ++r) {
        rs.moveTo(r);
        EXPECT_EQ(text(0), want[r - 1]) << "row " << r;
        // A null reads as empty whatever the column; a number is no text.
        EXPECT_EQ(text(1), r == 2 ? std::optional<std::string>("") : std::nullopt) << "row " << r;
        // The whole row in one pass says the same.
        ASSERT_TRUE(rs.rowTextViews(views));
        ASSERT_EQ(views.size(), 2u);
        EXPECT_EQ(std::string(views[0]), want[r - 1].value()) << "row " << r;
        // In a null number column, the view's data is non-null: an empty text. For a real number
        // the data is null, meaning no text.
        EXPECT_EQ(views[1].data() != nullptr, r == 2) << "row " << r;
    }
    rs.moveTo(1);
    rs.setValue(0, QStringLiteral("edited"));
    EXPECT_EQ(text(0), std::string("edited"));
    EXPECT_FALSE(rs.rowTextViews(views)); // a pending edit is no stored row
    rs.cancelUpdate();
    EXPECT_EQ(text(0), want[0]);
    rs.addNew();
    // A new record's fields read as empty text.
    EXPECT_EQ(text(0), std::string());
    rs.cancelUpdate();
    rs.moveTo(5);
    // Record 5 is past the last of four rows, so textUtf8 throws.
    EXPECT_THROW(rs.textUtf8(0, out), DataError);
}
