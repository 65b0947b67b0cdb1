// The kind table and the kind groups the table objects rely on.
#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

#include "platform/dataset/FieldKind.h"

using namespace kx::dataset;

TEST(FieldKind, NamesRoundTripAndNumbersMatchTheTable) {
    // Numbers outside the table, on either side, are named "Unknown".
    EXPECT_EQ(FieldKindName(ftChar), QStringLiteral("Char"));
    EXPECT_EQ(FieldKindName(ftString), QStringLiteral("String"));
    EXPECT_EQ(FieldKindName(ftFMTBcd), QStringLiteral("FMTBcd"));
    EXPECT_EQ(FieldKindName(38), QStringLiteral("Unknown"));
    EXPECT_EQ(FieldKindName(-1), QStringLiteral("Unknown"));
    // Each kind number up to FieldKindCount survives a trip through its name in upper case, so
    // FieldKindFromName ignores case; an unknown name gives ftUnknown.
    for (int k = 0; k < FieldKindCount; ++k)
        EXPECT_EQ(FieldKindFromName(FieldKindName(k).toUpper()), k) << k;
    EXPECT_EQ(FieldKindFromName("NoSuchKind"), ftUnknown);
}

TEST(FieldKind, Groups) {
    struct Case {
        FieldKind kind;
        bool text, numeric, dateTime, blob, transferable;
    };
    // Each row fixes the groups of one kind: ftAutoInc and ftFMTBcd are not numeric though ftBCD
    // is, ftMemo is not text, and ftUnknown, the blob kinds, ftOraClob, ftGuid and ftVariant are
    // not transferable, while ftBytes is.
    const Case cases[] = {
        {ftUnknown, false, false, false, false, false},
        {ftChar, true, false, false, false, true},
        {ftFixedChar, true, false, false, false, true},
        {ftString, true, false, false, false, true},
        {ftSmallInt, false, true, false, false, true},
        {ftBigInt, false, true, false, false, true},
        {ftCurrency, false, true, false, false, true},
        {ftBCD, false, true, false, false, true},
        {ftAutoInc, false, false, false, false, true},
        {ftFMTBcd, false, false, false, false, true},
        {ftBoolean, false, false, false, false, true},
        {ftMemo, false, false, false, false, true},
        {ftTimeStamp, false, false, true, false, true},
        {ftDate, false, false, true, false, true},
        {ftPicture, false, false, false, true, false},
        {ftTypedBinary, false, false, false, true, false},
        {ftDBaseOle, false, false, false, true, false},
        {ftOraClob, false, false, false, false, false},
        {ftGuid, false, false, false, false, false},
        {ftVariant, false, false, false, false, false},
        {ftBytes, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsTextKind(c.kind), c.text) << FieldKindName(c.kind).toStdString();
        EXPECT_EQ(IsNumericKind(c.kind), c.numeric) << FieldKindName(c.kind).toStdString();
        EXPECT_EQ(IsDateTimeKind(c.kind), c.dateTime) << FieldKindName(c.kind).toStdString();
        EXPECT_EQ(IsBlobKind(c.kind), c.blob) << FieldKindName(c.kind).toStdString();
        EXPECT_EQ(IsTransferable(c.kind), c.transferable) << FieldKindName(c.kind).toStdString();
    }
}
