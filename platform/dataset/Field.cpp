/*
 * Implements a data set field that maps a record-set column to a field kind, reads and writes its
 * value through the owning data set, and converts that value to and from text, numbers,
 * date-times, booleans and bytes. Date-times convert to and from day counts from DateTimeEpoch,
 * with the time as a fraction of a day. A lookup field has no column: its value comes from
 * matching its key fields in its own data set against key/result pairs read from a lookup data
 * set, and setting it writes the matching keys back. Failed conversions throw ConvertError and
 * range or file problems DatabaseError; blob streams are buffers that store their bytes into the
 * field when closed.
 */
#include "platform/dataset/Field.h"

#include <QBuffer>
#include <QFile>
#include <cmath>

#include "platform/data/Currency.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DateTimeFormat.h"
#include "platform/dataset/EditMask.h"
#include "platform/dataset/NumberFormat.h"

namespace kx::dataset {

using kx::data::DataType;

namespace {

double ToDouble(const QVariant& v) {
    if (v.userType() == qMetaTypeId<kx::data::Currency>())
        return v.value<kx::data::Currency>().toDouble();
    return v.toDouble();
}

// Date-times are wall-clock values in Qt::UTC, as the record sets give them.
QDateTime ToDateTime(const QVariant& v) {
    // Any other type, such as a string or a number, yields an invalid QDateTime; a date gets
    // midnight and a time the epoch day.
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return kx::data::makeDateTime(dt.date(), dt.time());
    }
    case QMetaType::QDate:
        return kx::data::makeDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return kx::data::makeDateTime(DateTimeEpoch(), v.toTime());
    default:
        return QDateTime();
    }
}

// Days since the epoch with the time as a fraction, as day-count values are held.
double DaysOf(const QDateTime& dt) {
    // Example: 1900-01-01 12:00 is 2 days after 1899-12-30 plus half a day, so 2.5; 1899-12-29
    // 06:00 gives -1 + 0.25 = -0.75.
    return double(DateTimeEpoch().daysTo(dt.date())) +
           dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime FromDays(double days) {
    // Flooring keeps the fraction positive for days before the epoch, so -0.75 comes back as
    // 1899-12-29 06:00.
    const double whole = std::floor(days);
    // A fraction that rounds to a full 86400000 ms rolls over to the next midnight through
    // addMSecs.
    const int ms = int(std::llround((days - whole) * 86400000.0));
    return kx::data::makeDateTime(DateTimeEpoch().addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

// The stream a blob field hands out; it stores its bytes into the field when closed.
class BlobStream : public QBuffer {
public:
    // Only a stream opened for writing stores its bytes back; the field pointer must outlive the
    // stream.
    BlobStream(Field* field, bool writeBack) : field_(field), writeBack_(writeBack) {}
    // Calls this class's close so the bytes are also stored when the stream is destroyed while
    // still open.
    ~BlobStream() override { BlobStream::close(); }
    void close() override {
        if (isOpen() && writeBack_) {
            // Cleared first so a second close stores nothing again.
            writeBack_ = false;
            field_->SetAsBytes(buffer());
        }
        QBuffer::close();
    }

private:
    Field* field_;
    bool writeBack_;
};

} // namespace

// Auto-increment Integer and BigInt columns both become ftAutoInc; decimals with more than 18
// digits of precision become ftFMTBcd; long character columns become memos and long binary columns
// blobs; a type not listed gives ftUnknown.
FieldKind Field::KindForColumn(const kx::data::Column& c) {
    switch (c.type) {
    case DataType::TinyInt:
    case DataType::SmallInt:
        return ftSmallInt;
    case DataType::UnsignedTinyInt:
        return ftWord;
    case DataType::Integer:
        return c.autoIncrement ? ftAutoInc : ftInteger;
    case DataType::BigInt:
        return c.autoIncrement ? ftAutoInc : ftBigInt;
    case DataType::Single:
    case DataType::Double:
        return ftFloat;
    case DataType::Currency:
        return ftCurrency;
    case DataType::Decimal:
    case DataType::Numeric:
        return c.precision > 18 ? ftFMTBcd : ftBCD;
    case DataType::Boolean:
        return ftBoolean;
    case DataType::Date:
    case DataType::DBTimeStamp:
        return ftDateTime;
    case DataType::DBDate:
        return ftDate;
    case DataType::DBTime:
        return ftTime;
    case DataType::Guid:
        return ftGuid;
    case DataType::Char:
    case DataType::WChar:
        return c.isLong ? ftMemo : ftFixedChar;
    case DataType::VarChar:
        return c.isLong ? ftMemo : ftChar;
    case DataType::VarWChar:
        return c.isLong ? ftMemo : ftString;
    case DataType::LongVarChar:
    case DataType::LongVarWChar:
        return ftMemo;
    case DataType::Binary:
        return c.isLong ? ftBlob : ftBytes;
    case DataType::VarBinary:
        return c.isLong ? ftBlob : ftVarBytes;
    case DataType::LongVarBinary:
        return ftBlob;
    case DataType::Variant:
        return ftVariant;
    case DataType::Empty:
        return ftUnknown;
    }
    return ftUnknown;
}

Field::Field(DataSet* dataSet, int index, const kx::data::Column& column)
    : dataSet_(dataSet), index_(index), column_(column), name_(column.name),
      kind_(KindForColumn(column)), displayValues_(QStringLiteral("True;False")) {
    // Text, memo and byte kinds take the defined size and BCD kinds the scale; every other kind
    // keeps the default size.
    if (IsTextKind(kind_) || kind_ == ftMemo || kind_ == ftBytes || kind_ == ftVarBytes)
        size_ = column.definedSize;
    else if (kind_ == ftBCD || kind_ == ftFMTBcd)
        size_ = column.scale;
    // An auto-increment column is neither required nor writable through the field.
    required_ = !column.nullable && !column.autoIncrement;
    readOnly_ = column.autoIncrement;
    currency_ = kind_ == ftCurrency;
    if (IsNumericKind(kind_) || kind_ == ftAutoInc || kind_ == ftFMTBcd)
        alignment_ = taRightJustify;
}

// A lookup field has index -1 and only a synthetic writable, nullable column.
Field::Field(DataSet* dataSet, const QString& name, const LookupDefinition& lookup)
    : dataSet_(dataSet), index_(-1), name_(name), kind_(ftString),
      displayValues_(QStringLiteral("True;False")),
      lookup_(std::make_unique<LookupDefinition>(lookup)) {
    column_.name = name;
    column_.writable = true;
    column_.nullable = true;
    DataSet* ds = lookup.lookupDataSet;
    // The result field's type, kind, size and alignment are copied only when the lookup data set
    // is active at construction; otherwise the field stays an ftString of type VarWChar.
    if (Field* result = ds && ds->Active() ? ds->FindField(lookup.resultField) : nullptr) {
        column_.type = result->Column().type;
        kind_ = result->DataType();
        size_ = result->Size();
        alignment_ = result->GetAlignment();
    } else {
        column_.type = kx::data::DataType::VarWChar;
    }
}

// Returns an empty list without a lookup data set or while it is inactive.
std::vector<std::pair<QVariant, QVariant>> Field::LookupList() const {
    DataSet* ds = lookup_ ? lookup_->lookupDataSet : nullptr;
    if (!ds || !ds->Active()) {
        return {};
    }
    // A cached list is reused only while the lookup data set's FieldsVersion is unchanged.
    if (lookup_->cached && lookupCacheVersion_ == ds->FieldsVersion()) {
        return lookupCache_;
    }
    // With several key fields each key becomes a list of their values in the order of
    // lookupKeyFields.
    const QStringList keys = lookup_->lookupKeyFields.split(QLatin1Char(';'));
    std::vector<int> keyCols;
    for (const QString& k : keys)
        keyCols.push_back(ds->FieldByName(k.trimmed())->Index());
    const int resultCol = ds->FieldByName(lookup_->resultField)->Index();
    // Read beside the lookup data set's current record, without moving it.
    kx::data::RecordSet* rs = ds->RecordSet();
    // Records are numbered from 1, and the scan stops at the first one it cannot reach; the old
    // position is restored only when it was above 0.
    const int current = rs->recordNumber();
    std::vector<std::pair<QVariant, QVariant>> pairs;
    const int n = rs->recordCount();
    for (int i = 1; i <= n; ++i) {
        if (!rs->moveTo(i))
            break;
        QVariant key;
        if (keyCols.size() == 1) {
            key = rs->value(keyCols[0]);
        } else {
            QVariantList parts;
            for (int c : keyCols)
                parts << rs->value(c);
            key = parts;
        }
        pairs.emplace_back(key, rs->value(resultCol));
    }
    if (current > 0)
        rs->moveTo(current);
    if (lookup_->cached) {
        lookupCache_ = pairs;
        lookupCacheVersion_ = ds->FieldsVersion();
    }
    return pairs;
}

namespace {
// Key values compare as text, so that 2 and 2.0 and "2" meet.
QString KeyText(const QVariant& v) {
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& p : v.toList())
            parts << p.toString();
        // The parts are joined with character 31 so a composite key compares as one text.
        return parts.join(QChar(31));
    }
    return v.toString();
}
} // namespace

// Runs a linear scan of the lookup list on every read; a null key or no match gives a null value,
// and the first matching pair wins.
QVariant Field::LookupValue() const {
    const QStringList names = lookup_->keyFields.split(QLatin1Char(';'));
    QVariant key;
    if (names.size() == 1) {
        key = dataSet_->FieldByName(names[0].trimmed())->Value();
    } else {
        QVariantList parts;
        for (const QString& n : names)
            parts << dataSet_->FieldByName(n.trimmed())->Value();
        key = parts;
    }
    if (key.isNull())
        return QVariant();
    const QString wanted = KeyText(key);
    for (const auto& [k, result] : LookupList())
        if (KeyText(k) == wanted)
            return result;
    return QVariant();
}

// The text is matched against the result values case-insensitively and the first match gives the
// key; no match throws before any key field changes.
void Field::SetLookupValue(const QVariant& v) {
    const QStringList names = lookup_->keyFields.split(QLatin1Char(';'));
    QVariant key;
    if (!v.isNull()) {
        const QString wanted = v.toString();
        bool found = false;
        for (const auto& [k, result] : LookupList()) {
            if (result.toString().compare(wanted, Qt::CaseInsensitive) == 0) {
                key = k;
                found = true;
                break;
            }
        }
        if (!found)
            ConvertFailure(QStringLiteral("value of the lookup list"), wanted);
    }
    // A null value writes a null into every key field; with several keys a missing part also
    // becomes a null.
    if (names.size() == 1) {
        dataSet_->FieldByName(names[0].trimmed())->SetValue(key);
        return;
    }
    const QVariantList parts = key.toList();
    for (int i = 0; i < names.size(); ++i)
        dataSet_->FieldByName(names[i].trimmed())->SetValue(parts.value(i));
}

// Text kinds use their size, or 20 characters when the size is 0.
int Field::DefaultDisplayWidth() const {
    switch (kind_) {
    case ftChar:
    case ftFixedChar:
    case ftString:
        return size_ > 0 ? size_ : 20;
    case ftSmallInt:
    case ftWord:
        return 6;
    case ftInteger:
    case ftAutoInc:
        return 11;
    case ftBigInt:
        return 15;
    case ftBoolean:
        return 5;
    case ftDateTime:
    case ftTimeStamp:
        return 18;
    case ftGuid:
        return 38;
    default:
        return 10;
    }
}

// An empty set of valid characters accepts every character.
bool Field::IsValidChar(QChar c) const {
    return validChars_.isEmpty() || validChars_.contains(c);
}

// A lookup field can be edited only when it is not read-only and the first of its key fields can
// be edited.
bool Field::CanModify() const {
    if (lookup_) {
        const Field* key =
            dataSet_ ? dataSet_->FindField(lookup_->keyFields.section(';', 0, 0)) : nullptr;
        return !readOnly_ && key && key->CanModify();
    }
    return !readOnly_ && dataSet_ && dataSet_->CanModify() && column_.writable;
}

QVariant Field::Value() const {
    if (lookup_)
        return dataSet_ && dataSet_->Active() ? LookupValue() : QVariant();
    return dataSet_ ? dataSet_->FieldData(*this) : QVariant();
}

// False tells the caller the text cannot be read in place; without a data set the text is empty
// and the call succeeds.
bool Field::TextUtf8(std::string& out) const {
    if (lookup_)
        return false; // no column to read in place
    if (!IsTextKind(kind_))
        return false;
    if (!dataSet_) {
        out.clear();
        return true;
    }
    return dataSet_->FieldTextUtf8(*this, out);
}

bool Field::IsNull() const {
    return Value().isNull();
}

// Only small integer, word, integer and auto-increment fields are range-checked; other kinds
// return at once. Example: 40000 for an ftSmallInt throws with the range -32768 to 32767.
void Field::CheckRange(qint64 v) const {
    qint64 lo = 0, hi = 0;
    if (kind_ == ftSmallInt)
        lo = -32768, hi = 32767;
    else if (kind_ == ftWord)
        lo = 0, hi = 65535;
    else if (kind_ == ftInteger || kind_ == ftAutoInc)
        lo = INT_MIN, hi = INT_MAX;
    else
        return;
    if (v < lo || v > hi)
        throw DatabaseError(
            QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4.")
                .arg(v)
                .arg(DisplayLabel())
                .arg(lo)
                .arg(hi));
}

void Field::SetValue(const QVariant& v) {
    if (lookup_) {
        SetLookupValue(v);
        return;
    }
    // The range is checked only when the value converts to an integer; other values go on to the
    // data set unchanged.
    if (!v.isNull() && IsIntegerKind(kind_)) {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (ok)
            CheckRange(n);
    }
    dataSet_->SetFieldData(*this, v);
}

// Always throws, so callers never go on past it.
void Field::ConvertFailure(const QString& what, const QString& text) const {
    throw ConvertError(
        QStringLiteral("'%1' is not a valid %2 for field '%3'").arg(text, what, DisplayLabel()));
}

QString Field::GetText(bool displayText) const {
    const QVariant v = Value();
    if (v.isNull())
        return QString();
    if (IsTextKind(kind_)) {
        const QString s = v.toString();
        if (displayText && !editMask_.isEmpty())
            return FormatMaskText(editMask_, s);
        return s;
    }
    const FormatSettings& fs = FormatSettings::Current();
    // Edit text uses the edit format and falls back to the display format when that is empty.
    const QString format = (displayText || editFormat_.isEmpty()) ? displayFormat_ : editFormat_;
    if (IsIntegerKind(kind_)) {
        if (format.isEmpty())
            return QString::number(v.toLongLong());
        return FormatFloat(format, double(v.toLongLong()), fs);
    }
    if (IsFloatKind(kind_)) {
        const double d = ToDouble(v);
        if (!format.isEmpty())
            return FormatFloat(format, d, fs);
        // With no format, a currency shows in the locale's currency format for display and as a
        // fixed number with the currency decimals for editing.
        if (currency_)
            return displayText ? FormatCurrency(d, fs.currencyDecimals, fs)
                               : FormatFixed(d, fs.currencyDecimals, fs);
        return FormatGeneral(d, 15, fs);
    }
    if (IsDateTimeKind(kind_)) {
        // An empty format means "c", so a date-and-time field without a display format writes the
        // short date and, unless it is midnight, the long time; the edit format is not used for
        // date-times.
        QString f;
        if (displayText && !displayFormat_.isEmpty())
            f = displayFormat_;
        else if (kind_ == ftDate)
            f = fs.shortDateFormat;
        else if (kind_ == ftTime)
            f = fs.longTimeFormat;
        return FormatDateTime(f, ToDateTime(v), fs);
    }
    switch (kind_) {
    case ftBoolean:
        return BooleanText(v.toBool());
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray())
                                                   : v.toString();
    case ftPicture:
        return QStringLiteral("(GRAPHIC)");
    case ftBytes:
        return QStringLiteral("(BYTES)");
    case ftVarBytes:
        return QStringLiteral("(VARBYTES)");
    default:
        if (IsStreamKind(kind_))
            return QStringLiteral("(BLOB)");
        return v.toString();
    }
}

// With "True;False", true gives "True" and false "False"; "Yes" without a semicolon gives "Yes"
// for true and an empty text for false; in "Y;N;X" the text after the second ";" is ignored.
QString Field::BooleanText(bool truth) const {
    const qsizetype semi = displayValues_.indexOf(QLatin1Char(';'));
    if (truth)
        return semi < 0 ? displayValues_ : displayValues_.left(semi);
    if (semi < 0)
        return QString();
    const qsizetype next = displayValues_.indexOf(QLatin1Char(';'), semi + 1);
    return displayValues_.mid(semi + 1, next < 0 ? -1 : next - semi - 1);
}

QVariant Field::ValueOfText(const QString& text) const {
    // Text-like kinds keep the text as it is, even blank; every other kind reads a blank text as
    // null.
    if (IsTextKind(kind_) || kind_ == ftMemo || kind_ == ftFmtMemo || kind_ == ftOraClob ||
        kind_ == ftGuid || kind_ == ftVariant) {
        return text;
    }
    if (text.trimmed().isEmpty()) {
        return QVariant();
    }
    const FormatSettings& fs = FormatSettings::Current();
    if (IsIntegerKind(kind_)) {
        qint64 n = 0;
        if (!TextToInteger(text, &n))
            ConvertFailure(QStringLiteral("integer value"), text);
        CheckRange(n);
        return qlonglong(n);
    }
    if (IsFloatKind(kind_)) {
        // Where the decimal separator is the point, a plain amount is read
        // once; every text fromText takes is a number TextToFloat takes too.
        if (kind_ == ftCurrency && fs.decimalSeparator == QLatin1Char('.')) {
            if (auto c = kx::data::Currency::fromText(text))
                return QVariant::fromValue(*c);
        }
        double d = 0;
        if (!TextToFloat(text, &d, fs))
            ConvertFailure(QStringLiteral("floating point value"), text);
        if (kind_ == ftCurrency) {
            // Exact when the text has at most four decimals.
            QString plain = text.trimmed();
            plain.replace(fs.decimalSeparator, QLatin1Char('.'));
            if (auto c = kx::data::Currency::fromText(plain))
                return QVariant::fromValue(*c);
        }
        return d;
    }
    if (IsDateTimeKind(kind_)) {
        QDateTime dt;
        if (!TextToDateTime(text, &dt, fs))
            ConvertFailure(kind_ == ftDate   ? QStringLiteral("date")
                           : kind_ == ftTime ? QStringLiteral("time")
                                             : QStringLiteral("date and time"),
                           text);
        // A date field drops any time that was written.
        if (kind_ == ftDate)
            dt.setTime(QTime(0, 0));
        return dt;
    }
    if (kind_ == ftBoolean) {
        const QString t = text.trimmed();
        // The text may be a prefix of a boolean text, compared without case; false is tried first,
        // so when both texts begin alike a short prefix means false.
        if (BooleanText(false).left(t.size()).compare(t, Qt::CaseInsensitive) == 0)
            return false;
        if (BooleanText(true).left(t.size()).compare(t, Qt::CaseInsensitive) == 0)
            return true;
        ConvertFailure(QStringLiteral("boolean value"), text);
    }
    // Byte and blob kinds take the text's Latin-1 bytes.
    if (IsStreamKind(kind_) || kind_ == ftBytes || kind_ == ftVarBytes)
        return text.toLatin1();
    return text;
}

void Field::SetText(const QString& text) {
    SetValue(ValueOfText(text));
}

QString Field::AsString() const {
    const QVariant v = Value();
    if (v.isNull())
        return QString();
    // Floats ignore the display format and use 15 significant digits; bytes read as Latin-1;
    // date-times and booleans give the edit text.
    if (IsFloatKind(kind_))
        return FormatGeneral(ToDouble(v), 15);
    if (IsStreamKind(kind_) && kind_ != ftMemo && kind_ != ftFmtMemo && kind_ != ftOraClob)
        return QString::fromLatin1(v.toByteArray());
    if (kind_ == ftBytes || kind_ == ftVarBytes)
        return QString::fromLatin1(v.toByteArray());
    if (IsDateTimeKind(kind_) || kind_ == ftBoolean)
        return GetText(false);
    if (IsIntegerKind(kind_))
        return QString::number(v.toLongLong());
    return GetText(false);
}

// Null gives 0; floats round half away from zero; a date-time gives its whole day count, so
// 1900-01-01 18:00 gives 2.
qint64 Field::AsLargeInt() const {
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (IsFloatKind(kind_))
        return std::llround(ToDouble(v));
    if (IsDateTimeKind(kind_))
        return qint64(std::floor(DaysOf(ToDateTime(v))));
    if (v.typeId() == QMetaType::QString) {
        qint64 n = 0;
        if (!TextToInteger(v.toString(), &n))
            ConvertFailure(QStringLiteral("integer value"), v.toString());
        return n;
    }
    return v.toLongLong();
}

int Field::AsInteger() const {
    // Keeps only the low 32 bits of the 64-bit value.
    return int(AsLargeInt());
}

double Field::AsFloat() const {
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    // A date-time gives its day count with the time as a fraction, such as 2.5 for 1900-01-01
    // 12:00.
    if (IsDateTimeKind(kind_))
        return DaysOf(ToDateTime(v));
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        if (!TextToFloat(v.toString(), &d, FormatSettings::Current()))
            ConvertFailure(QStringLiteral("floating point value"), v.toString());
        return d;
    }
    return ToDouble(v);
}

QDateTime Field::AsDateTime() const {
    const QVariant v = Value();
    if (v.isNull())
        return QDateTime();
    if (IsDateTimeKind(kind_))
        return ToDateTime(v);
    // Numbers are read as day counts from the epoch; any other value must parse as a date-time
    // text.
    if (IsNumericKind(kind_))
        return FromDays(ToDouble(v));
    QDateTime dt;
    if (!TextToDateTime(v.toString(), &dt, FormatSettings::Current()))
        ConvertFailure(QStringLiteral("date and time"), v.toString());
    return dt;
}

bool Field::AsBoolean() const {
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        // An empty text throws; here the true text is tried before the false one.
        if (!t.isEmpty() && BooleanText(true).left(t.size()).compare(t, Qt::CaseInsensitive) == 0)
            return true;
        if (!t.isEmpty() && BooleanText(false).left(t.size()).compare(t, Qt::CaseInsensitive) == 0)
            return false;
        ConvertFailure(QStringLiteral("boolean value"), t);
    }
    if (IsFloatKind(kind_))
        return ToDouble(v) != 0;
    return v.toBool();
}

// A date-time field takes the integer as a day count, so its time becomes midnight.
void Field::SetAsInteger(qint64 v) {
    if (IsTextKind(kind_))
        SetValue(QString::number(v));
    else if (IsDateTimeKind(kind_))
        SetValue(FromDays(double(v)));
    else
        SetValue(qlonglong(v));
}

void Field::SetAsFloat(double v) {
    if (IsTextKind(kind_))
        SetValue(FormatGeneral(v, 15));
    else if (IsDateTimeKind(kind_))
        SetValue(FromDays(v));
    else if (IsIntegerKind(kind_))
        SetValue(qlonglong(std::llround(v)));
    else
        SetValue(v);
}

void Field::SetAsCurrency(double v) {
    // A currency field stores an exact Currency built from the double; every other kind takes it
    // as a float.
    if (kind_ == ftCurrency)
        SetValue(QVariant::fromValue(kx::data::Currency::fromDouble(v)));
    else
        SetAsFloat(v);
}

void Field::SetAsDateTime(const QDateTime& v) {
    // An invalid date-time clears the field; text fields get the "c" layout, numeric fields the
    // day count.
    if (!v.isValid())
        Clear();
    else if (IsTextKind(kind_))
        SetValue(FormatDateTime(QString(), v));
    else if (IsNumericKind(kind_))
        SetAsFloat(DaysOf(v));
    else
        SetValue(v);
}

void Field::SetAsBoolean(bool v) {
    if (IsTextKind(kind_)) {
        SetValue(BooleanText(v));
    } else if (IsNumericKind(kind_)) {
        // Numeric fields store 1 or 0.
        SetValue(v ? 1 : 0);
    } else {
        SetValue(v);
    }
}

QByteArray Field::AsBytes() const {
    const QVariant v = Value();
    if (v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // A value that is not already bytes is written as the UTF-8 of AsString.
    return AsString().toUtf8();
}

void Field::SetAsBytes(const QByteArray& bytes) {
    // Text and memo kinds decode the bytes as UTF-8; other kinds store them unchanged.
    if (IsTextKind(kind_) || kind_ == ftMemo || kind_ == ftFmtMemo || kind_ == ftOraClob)
        SetValue(QString::fromUtf8(bytes));
    else
        SetValue(bytes);
}

void Field::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Read errors are checked after readAll, since it returns what it managed to read.
    if (file.error() != QFile::NoError)
        throw DatabaseError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    SetAsBytes(bytes);
}

void Field::SaveToFile(const QString& path) const {
    const QByteArray bytes = AsBytes();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DatabaseError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    // A short write or a failed flush throws, and the file is left truncated.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw DatabaseError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

std::unique_ptr<QIODevice> Field::CreateBlobStream(QIODevice::OpenMode mode) {
    const bool writes = mode & QIODevice::WriteOnly;
    // Writing needs the data set in edit or insert mode; reading works in any state.
    if (writes && dataSet_->State() != dsEdit && dataSet_->State() != dsInsert)
        throw DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    auto stream = std::make_unique<BlobStream>(this, writes);
    // Only a write-only stream starts empty, so its bytes replace the value on close; read-write
    // streams start with the current bytes.
    if (!writes || (mode & QIODevice::ReadOnly))
        stream->setData(AsBytes());
    stream->open(mode);
    return stream;
}

} // namespace kx::dataset
