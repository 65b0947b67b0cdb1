// Fields: kinds from provider types, texts in two locales, conversions and
// their errors, blob content.
#include <QTemporaryDir>

#include "platform/dataset/EditMask.h"
#include "tests/platform/dataset/DataSetFixture.h"

using namespace kx::dataset;
using namespace kx::dataset::testing;
using kx::data::Column;
using kx::data::DataType;

// Integer with autoIncrement gives ftAutoInc, Numeric of precision 18 gives ftBCD but 28 gives
// ftFMTBcd, and a long VarWChar gives ftMemo like LongVarWChar.
TEST(FieldKindForColumn, ProviderTypes) {
    struct Case {
        DataType type;
        bool isLong, autoInc;
        int precision;
        FieldKind kind;
    };
    const Case cases[] = {
        {DataType::SmallInt, false, false, 0, ftSmallInt},
        {DataType::TinyInt, false, false, 0, ftSmallInt},
        {DataType::UnsignedTinyInt, false, false, 0, ftWord},
        {DataType::Integer, false, false, 0, ftInteger},
        {DataType::Integer, false, true, 0, ftAutoInc},
        {DataType::BigInt, false, false, 0, ftBigInt},
        {DataType::Double, false, false, 0, ftFloat},
        {DataType::Currency, false, false, 0, ftCurrency},
        {DataType::Numeric, false, false, 18, ftBCD},
        {DataType::Numeric, false, false, 28, ftFMTBcd},
        {DataType::Boolean, false, false, 0, ftBoolean},
        {DataType::Date, false, false, 0, ftDateTime},
        {DataType::DBDate, false, false, 0, ftDate},
        {DataType::DBTime, false, false, 0, ftTime},
        {DataType::DBTimeStamp, false, false, 0, ftDateTime},
        {DataType::VarWChar, false, false, 0, ftString},
        {DataType::VarChar, false, false, 0, ftChar},
        {DataType::WChar, false, false, 0, ftFixedChar},
        {DataType::LongVarWChar, true, false, 0, ftMemo},
        {DataType::VarWChar, true, false, 0, ftMemo},
        {DataType::Binary, false, false, 0, ftBytes},
        {DataType::VarBinary, false, false, 0, ftVarBytes},
        {DataType::LongVarBinary, true, false, 0, ftBlob},
        {DataType::Guid, false, false, 0, ftGuid},
        {DataType::Variant, false, false, 0, ftVariant},
        {DataType::Empty, false, false, 0, ftUnknown},
    };
    for (const Case& c : cases) {
        Column col;
        col.type = c.type;
        col.isLong = c.isLong;
        col.autoIncrement = c.autoInc;
        col.precision = c.precision;
        // The type is printed as a number in the failure message.
        EXPECT_EQ(Field::KindForColumn(col), c.kind) << int(c.type);
    }
}

TEST_F(DataSetTest, FieldPropertiesFromTheColumns) {
    // The lowercase name still finds the column, and FieldName keeps the column's own spelling.
    Field* name = ds.FieldByName("name");
    EXPECT_EQ(name->FieldName(), "Name");
    EXPECT_EQ(name->DataType(), ftString);
    EXPECT_EQ(name->Size(), 50);
    EXPECT_TRUE(name->Required());
    EXPECT_EQ(name->GetAlignment(), taLeftJustify);
    EXPECT_EQ(ds.FieldByName("Amount")->GetAlignment(), taRightJustify);
    EXPECT_TRUE(ds.FieldByName("Amount")->Currency());
    EXPECT_FALSE(ds.FieldByName("Photo")->IsTransferable());
    // The display width starts at the defined size, 50, until it is set.
    EXPECT_EQ(name->DisplayWidth(), 50);
    EXPECT_EQ(ds.FieldByName("Code")->DisplayWidth(), 6);
    name->SetDisplayWidth(12);
    EXPECT_EQ(name->DisplayWidth(), 12);
    // FindField returns null for an unknown name, while FieldByName throws.
    EXPECT_EQ(ds.FindField("Nope"), nullptr);
    EXPECT_THROW(ds.FieldByName("Nope"), DatabaseError);
}

namespace {
struct TextCase {
    const char* field;
    const char* displayFormat;
    const char* editFormat;
    const char* displayText;
    const char* text;
};
} // namespace

TEST_F(DataSetTest, TextsInEnglishAndGerman) {
    ds.SetRecNo(1); // Amount 1234.5, Born 1980-03-07, Active true, Code 0
    // With no formats Amount shows as currency but edits as 1234.50; a display format alone also
    // shapes Text, an edit format takes over Text, and a date display format changes only
    // DisplayText.
    const TextCase english[] = {
        {"Amount", "", "", "$1,234.50", "1234.50"},
        {"Amount", "#,##0.00", "", "1,234.50", "1,234.50"},
        {"Amount", "#,##0.00", "0.00", "1,234.50", "1234.50"},
        {"Born", "", "", "3/7/80", "3/7/80"},
        {"Born", "dd mmmm yyyy", "", "07 March 1980", "3/7/80"},
        {"Active", "", "", "True", "True"},
        {"Code", "", "", "0", "0"},
        {"Code", "000", "", "000", "000"},
        {"ID", "#,##0", "", "1", "1"},
        {"Photo", "", "", "", ""},
    };
    const TextCase german[] = {
        {"Amount", "", "", "1.234,50\u00a0€", "1234,50"},
        {"Amount", "#,##0.00", "", "1.234,50", "1.234,50"},
        {"Born", "", "", "07.03.80", "07.03.80"},
        {"Born", "dddd", "", "Freitag", "07.03.80"},
    };
    // Both formats are set for every row, so a format from an earlier row does not carry over.
    auto check = [&](const TextCase& c) {
        Field* f = ds.FieldByName(c.field);
        f->SetDisplayFormat(QString::fromUtf8(c.displayFormat));
        f->SetEditFormat(QString::fromUtf8(c.editFormat));
        EXPECT_EQ(f->DisplayText(), QString::fromUtf8(c.displayText))
            << c.field << " " << c.displayFormat;
        EXPECT_EQ(f->Text(), QString::fromUtf8(c.text)) << c.field << " " << c.displayFormat;
    };
    for (const TextCase& c : english)
        check(c);
    // The locale stays de_DE to the end of the test; TearDown resets it.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    for (const TextCase& c : german)
        check(c);
}

TEST_F(DataSetTest, SettingTextConvertsWithTheLocale) {
    struct Case {
        const char* locale;
        const char* field;
        const char* text;
        QVariant expected; // invalid: the text must be refused
    };
    // In en_US the comma is a group separator, so "12,5" is refused; in de_DE "12.5" and a text
    // with a currency word are refused.
    const Case cases[] = {
        {"en_US", "Amount", "12.5", 12.5},
        {"en_US", "Amount", "12,5", QVariant()},
        {"de_DE", "Amount", "12,5", 12.5},
        {"de_DE", "Amount", "1.234,50 EUR", QVariant()},
        {"de_DE", "Amount", "12.5", QVariant()},
        {"en_US", "Amount", " -0.0001 ", -0.0001},
        {"en_US", "Amount", "+.5", 0.5},
        {"en_US", "Code", "42", 42},
        {"en_US", "Code", "4.2", QVariant()},
        {"en_US", "Born", "12/24/2025", QDate(2025, 12, 24)},
        {"de_DE", "Born", "24.12.2025", QDate(2025, 12, 24)},
        {"en_US", "Born", "2025-13-45", QVariant()},
        {"en_US", "Active", "f", false},
        {"en_US", "Active", "TRUE", true},
        {"en_US", "Active", "yes", QVariant()},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Each case edits and ends with Cancel, so it starts from the stored record.
        ds.Edit();
        Field* f = ds.FieldByName(c.field);
        const QVariant before = f->Value();
        // A refused text must throw ConvertError whose message names both the text and the field,
        // and the value must stay as it was.
        if (!c.expected.isValid()) {
            try {
                f->SetText(QString::fromUtf8(c.text));
                ADD_FAILURE() << "accepted " << c.text;
            } catch (const ConvertError& e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.text)));
                EXPECT_TRUE(e.message().contains(f->FieldName())) << e.message().toStdString();
            }
            EXPECT_EQ(f->Value(), before) << "a refused text changes nothing";
        } else {
            f->SetText(QString::fromUtf8(c.text));
            // The expected value's type chooses the reader; numbers, Code's 42 included, are
            // compared through AsFloat.
            if (c.expected.typeId() == QMetaType::QDate)
                EXPECT_EQ(f->AsDateTime().date(), c.expected.toDate()) << c.text;
            else if (c.expected.typeId() == QMetaType::Bool)
                EXPECT_EQ(f->AsBoolean(), c.expected.toBool()) << c.text;
            else
                EXPECT_DOUBLE_EQ(f->AsFloat(), c.expected.toDouble()) << c.text;
        }
        ds.Cancel();
    }
}

TEST_F(DataSetTest, EmptyTextClearsAndRangesAreChecked) {
    ds.Edit();
    Field* code = ds.FieldByName("Code");
    // Text of only spaces clears the field to null; a null reads 0 from AsInteger and an empty
    // Text.
    code->SetText("  ");
    EXPECT_TRUE(code->IsNull());
    EXPECT_EQ(code->AsInteger(), 0);
    EXPECT_EQ(code->Text(), "");
    // Code is SmallInt, so 40000 is out of range and throws while -32768 is kept.
    EXPECT_THROW(code->SetAsInteger(40000), DatabaseError);
    code->SetAsInteger(-32768);
    EXPECT_EQ(code->AsInteger(), -32768);
    ds.FieldByName("Amount")->Clear();
    EXPECT_TRUE(ds.FieldByName("Amount")->IsNull());
    EXPECT_EQ(ds.FieldByName("Amount")->DisplayText(), "");
    ds.Cancel();
    // After Cancel the set is in Browse, where setting a value throws.
    EXPECT_THROW(code->SetAsInteger(1), DatabaseError) << "not in edit state";
}

TEST_F(DataSetTest, ReadOnlyFieldRefusesValues) {
    Field* name = ds.FieldByName("Name");
    name->SetReadOnly(true);
    ds.Edit();
    // A read-only field refuses even in Edit; clearing the flag lets the text through.
    EXPECT_THROW(name->SetText("X"), DatabaseError);
    name->SetReadOnly(false);
    name->SetText("X");
    EXPECT_EQ(name->AsString(), "X");
}

TEST_F(DataSetTest, AsConversions) {
    ds.SetRecNo(2); // Bob, 2469, 1981-03-07, false, 10
    // Bob's Amount 2469 gives AsString without decimals, while Text for a currency shows two
    // places.
    EXPECT_EQ(ds.FieldByName("Amount")->AsCurrency(), 2469.0);
    EXPECT_EQ(ds.FieldByName("Amount")->AsString(), "2469");
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "10");
    EXPECT_EQ(ds.FieldByName("Code")->AsFloat(), 10.0);
    EXPECT_FALSE(ds.FieldByName("Active")->AsBoolean());
    EXPECT_EQ(ds.FieldByName("Active")->AsString(), "False");
    EXPECT_EQ(ds.FieldByName("Born")->AsDateTime(),
              QDateTime(QDate(1981, 3, 7), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(ds.FieldByName("Born")->AsString(), "3/7/81");
    EXPECT_FALSE(ds.FieldByName("Photo")->AsDateTime().isValid());
    ds.Edit();
    // The Name field keeps a float as text and reads it back; a text that is no number throws
    // ConvertError on AsInteger.
    ds.FieldByName("Name")->SetAsFloat(2.5);
    EXPECT_EQ(ds.FieldByName("Name")->AsFloat(), 2.5);
    ds.FieldByName("Name")->SetText("abc");
    EXPECT_THROW(ds.FieldByName("Name")->AsInteger(), ConvertError);
    // The currency keeps two places, so 0.1 + 0.2 shows as 0.30.
    ds.FieldByName("Amount")->SetAsCurrency(0.1 + 0.2);
    EXPECT_EQ(ds.FieldByName("Amount")->Text(), "0.30");
    ds.FieldByName("Active")->SetAsBoolean(true);
    EXPECT_EQ(ds.FieldByName("Active")->Text(), "True");
    ds.Cancel();
}

TEST_F(DataSetTest, EditMaskShapesTheDisplayTextOfTextFields) {
    ds.Edit();
    Field* name = ds.FieldByName("Name");
    name->SetText("5551234567");
    // The mask shapes DisplayText only; Text stays the entered digits.
    name->SetEditMask("!(999)000-0000;0;_");
    EXPECT_EQ(name->DisplayText(), "(555)123-4567");
    EXPECT_EQ(name->Text(), "5551234567");
    EXPECT_EQ(EditMask(name->EditMask()).ToQtInputMask(), "(000)999-9999;_");
    // With valid characters set, IsValidChar accepts only characters from that string.
    name->SetValidChars("0123456789");
    EXPECT_TRUE(name->IsValidChar(QLatin1Char('5')));
    EXPECT_FALSE(name->IsValidChar(QLatin1Char('x')));
    ds.Cancel();
}

TEST_F(DataSetTest, BlobContentThroughFilesAndStreams) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath("in.bin"), out = dir.filePath("out.bin");
    // The length 11 keeps the bytes after the embedded NUL; the char pointer constructor without a
    // size would stop at the first NUL.
    QByteArray bytes("\x89PNG\r\n\x1a\n\0\1\2", 11);
    {
        // The file closes when the inner scope ends, so the bytes are on disk before loading.
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Field* photo = ds.FieldByName("Photo");
    // Loading needs Edit; a missing file throws.
    EXPECT_THROW(photo->LoadFromFile(in), DatabaseError) << "not in edit state";
    ds.Edit();
    EXPECT_THROW(photo->LoadFromFile(dir.filePath("missing.bin")), DatabaseError);
    photo->LoadFromFile(in);
    ds.Post();
    EXPECT_EQ(photo->AsBytes(), bytes);
    // A blob shows "(BLOB)" instead of its content.
    EXPECT_EQ(photo->DisplayText(), "(BLOB)");
    photo->SaveToFile(out);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    // Saving into a directory that does not exist throws.
    EXPECT_THROW(photo->SaveToFile(dir.filePath("no/such/dir/x.bin")), DatabaseError);

    {
        // A read stream is allowed in Browse, while a write stream is refused until Edit.
        auto reader = photo->CreateBlobStream(QIODevice::ReadOnly);
        EXPECT_EQ(reader->readAll(), bytes);
    }
    EXPECT_THROW(photo->CreateBlobStream(QIODevice::WriteOnly), DatabaseError);
    ds.Edit();
    {
        auto writer = photo->CreateBlobStream(QIODevice::WriteOnly);
        writer->write("new");
    } // closing stores
    EXPECT_EQ(photo->AsBytes(), QByteArray("new"));
    {
        // A ReadWrite stream starts with the current content, so seeking to the end and writing
        // appends, giving "newer".
        auto appender = photo->CreateBlobStream(QIODevice::ReadWrite);
        appender->seek(appender->size());
        appender->write("er");
        appender->close();
    }
    EXPECT_EQ(photo->AsBytes(), QByteArray("newer"));
    ds.Post();
    // Column 6 of the record set is Photo; Post wrote the appended bytes through.
    EXPECT_EQ(rs->value(6).toByteArray(), QByteArray("newer"));
}

// A text field's UTF-8 read follows the data set's record in every state:
// the browsed row, a pending edit, a new record; other kinds decline.
TEST_F(DataSetTest, TextUtf8FollowsTheRecordInEveryState) {
    Field* name = ds.FieldByName("Name");
    std::string out;
    // Each read must succeed and agree with Text; the bytes are returned for comparison.
    auto text = [&] {
        EXPECT_TRUE(name->TextUtf8(out));
        EXPECT_EQ(QString::fromStdString(out), name->Text());
        return out;
    };
    ds.First();
    EXPECT_EQ(text(), "Alice");
    ds.Next();
    EXPECT_EQ(text(), "Bob");
    ds.Edit();
    // The non-ASCII letter comes out as its two-byte UTF-8 form.
    name->SetAsString(QStringLiteral("Bjørn"));
    EXPECT_EQ(text(), "Bj\xc3\xb8rn");
    ds.Cancel();
    EXPECT_EQ(text(), "Bob");
    // A new record's name reads as empty.
    ds.Append();
    EXPECT_EQ(text(), "");
    ds.Cancel();
    // Non-text fields, here a currency and an integer, return false.
    EXPECT_FALSE(ds.FieldByName("Amount")->TextUtf8(out));
    EXPECT_FALSE(ds.FieldByName("ID")->TextUtf8(out));
}
