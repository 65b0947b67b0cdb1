/*
 * Builds the statement application's encrypted sample database and reads the password for it from
 * a publication script. writeStatementDatabase creates a new database in a staged file, creates a
 * details table and a transactions table from the two column-list functions, and fills one row in
 * each from fixed sample lines inside one transaction. Only after that does it lock the target
 * path exclusively and commit the staged file into place. Amounts are kept as integer cents and
 * turned into grouped text with two decimals. passwordFromScript finds the database-opening
 * startup action in a script and takes its third quoted parameter.
 */
#include "package/statement/database/StatementDatabase.h"

#include "platform/data/Command.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/data/jet/DatabaseFile.h"
#include "platform/data/jet/DatabaseLock.h"
#include "platform/io/FileError.h"
#include "platform/io/StagedFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cstdint>

namespace kx::statement {

namespace {

// These table names are used both in CREATE TABLE and in the inserts, which keeps the two in step.
const QString kDetails = QStringLiteral("StatementDetails");
const QString kTransactions = QStringLiteral("StatementTransactions");

// Each sample line has either a deposit or a withdrawal and a zero in the other field; check is
// empty when no check number applies.
struct SampleLine {
    const char* date;
    const char* check;
    const char* description;
    std::int64_t depositCents;
    std::int64_t withdrawalCents;
};

// Twenty days of one June; balances are worked out from these.
const std::array<SampleLine, 20> kSampleLines = {{
    {"06/01", "", "Payroll deposit - Harbor Logistics", 184217, 0},
    {"06/02", "1041", "Rent - Larchmont Properties", 0, 115000},
    {"06/03", "", "Grocery - Fern Market", 0, 8642},
    {"06/05", "", "ATM withdrawal - 5th & Alder", 0, 10000},
    {"06/06", "1042", "Electric utility", 0, 7418},
    {"06/08", "", "Transfer from savings", 30000, 0},
    {"06/09", "", "Pharmacy - Riverbend", 0, 2357},
    {"06/10", "", "Coffee - Steamline Roasters", 0, 625},
    {"06/12", "1043", "Water and sewer", 0, 4190},
    {"06/13", "", "Mobile deposit - refund", 6499, 0},
    {"06/15", "", "Payroll deposit - Harbor Logistics", 184217, 0},
    {"06/16", "", "Car insurance - Cobalt Mutual", 0, 12840},
    {"06/17", "1044", "Dentist - Dr. Ames", 0, 9500},
    {"06/19", "", "Grocery - Fern Market", 0, 11208},
    {"06/20", "", "Internet service", 0, 5999},
    {"06/22", "", "Gas station - Route 9", 0, 4431},
    {"06/23", "1045", "Book club dues", 0, 2000},
    {"06/25", "", "Interest credit", 162, 0},
    {"06/27", "", "Restaurant - Blue Heron", 0, 5873},
    {"06/29", "", "Transfer to savings", 0, 25000},
}};

// The opening balance in cents ("2,450.00"); both the totals and each transaction row's running
// balance start from it.
const std::int64_t kBeginningBalanceCents = 245000;

// "1,234.56" (the application prints amounts as typed; no currency sign).
QString amount(std::int64_t cents) {
    // The sign is taken off first and put back in front, so −1234 cents gives "-12.34". The cents
    // are always two digits padded with zero: 184217 gives "1,842.17" and 5 gives "0.05".
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    if (cents < 0)
        cents = -cents;
    QLocale grouped = QLocale::c();
    grouped.setNumberOptions(QLocale::DefaultNumberOptions); // C omits the separators
    return sign + grouped.toString(qlonglong(cents / 100)) + u'.' +
           QStringLiteral("%1").arg(int(cents % 100), 2, 10, QChar(u'0'));
}

// Wraps each name in square brackets and joins them with commas; {A, B} gives "[A], [B]".
QString columnList(const QStringList& names) {
    QStringList bracketed;
    for (const QString& n : names)
        bracketed << u'[' + n + u']';
    return bracketed.join(QStringLiteral(", "));
}

// Every table starts with an auto-numbered ID column, then one 255-character text column per name,
// with an optional long binary BankLogo last; table T with column A and no logo gives CREATE TABLE
// [T] ([ID] COUNTER, [A] TEXT(255)).
QString createTableSql(const QString& table, const QStringList& textColumns, bool withLogo) {
    QStringList defs{QStringLiteral("[ID] COUNTER")};
    for (const QString& c : textColumns)
        defs << QStringLiteral("[%1] TEXT(255)").arg(c);
    if (withLogo)
        defs << QStringLiteral("[BankLogo] LONGBINARY");
    return QStringLiteral("CREATE TABLE [%1] (%2)").arg(table, defs.join(QStringLiteral(", ")));
}

void insertRow(data::Connection& db, const QString& table, const QStringList& columns,
               const QList<data::Value>& values) {
    // The statement gets one ? per column, and values bind to the markers by position, so values
    // must follow the order of columns and have the same count.
    data::Command cmd(db);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    cmd.setText(QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                    .arg(table, columnList(columns), marks.join(QStringLiteral(", "))));
    for (const data::Value& v : values) {
        data::Parameter p;
        // Byte arrays are marked as long binary so the logo PNG goes in as binary data; other
        // parameters get no explicit type.
        if (v.typeId() == QMetaType::QByteArray)
            p.type = data::DataType::LongVarBinary;
        p.value = v;
        cmd.parameters().append(p);
    }
    cmd.execute();
}

void insertSampleStatement(data::Connection& db) {
    // One pass over the sample lines totals deposits and withdrawals and sums the running balance
    // after each line; the balance left after the last line is the ending balance.
    std::int64_t balance = kBeginningBalanceCents, deposits = 0, withdrawals = 0, sum = 0;
    for (const SampleLine& l : kSampleLines) {
        deposits += l.depositCents;
        withdrawals += l.withdrawalCents;
        balance += l.depositCents - l.withdrawalCents;
        sum += balance;
    }
    // This averages the twenty end-of-line balances, rounding half up for a non-negative sum by
    // adding half the count before the integer division; a sum of 30 cents gives (30 + 10) / 20 =
    // 2.
    const std::int64_t average =
        (sum + std::int64_t(kSampleLines.size()) / 2) / std::int64_t(kSampleLines.size());
    // These pairs name the details columns; the INSERT lists the names explicitly, so the row does
    // not rely on the table's column order.
    const QList<std::pair<const char*, QString>> texts = {
        {"ClientName", "Mara Quellbrook"},
        {"ClientAddress", "2417 Larchmont Avenue"},
        {"ClientCtyStateZip", "Salem, OR 97301"},
        {"StateofResidence", "Oregon"},
        {"OverDrftAcctNmbr", "4417-0093-2281"},
        {"OverDrftAcctType", "Savings"},
        {"StatemntBeginDate", "06/01/26"},
        {"StatemntEndDate", "06/30/26"},
        {"ClientAccountNumber", "3302-1185-4470"},
        {"BeginningBalanceonDay1", amount(kBeginningBalanceCents)},
        {"EndingBalanceonDay31", amount(balance)},
        {"MonthlyDepositsCredits", amount(deposits)},
        {"MonthlyWithdrwlsDbts", amount(withdrawals)},
        {"AverageMnthlyLedgerBal", amount(average)},
        {"BankName", "Penwick Savings Bank"},
        {"BankAccountName", "Everyday Checking"},
        {"BankPhoneEnglish", "(555) 014-2200"},
        {"BankPhoneSpanish", "(555) 014-2201"},
        {"BankAddress", "100 Harbor Street"},
        {"BankCtyStateZip", "Portland, OR 97204"},
        {"BankWireRoutingNumber", "555000125"},
        {"BankDrctDpstRoutingNumber", "555000138"},
        {"BankWebsiteURL", "https://www.penwick.example/"},
    };
    // The pairs are split into two parallel lists; BankLogo is added last to both so that the PNG
    // bytes pair with it.
    QStringList columns;
    QList<data::Value> values;
    for (const auto& [column, text] : texts) {
        columns << QString::fromLatin1(column);
        values << text;
    }
    columns << QStringLiteral("BankLogo");
    values << sampleLogoPng();
    insertRow(db, kDetails, columns, values);
}

void insertSampleTransactions(data::Connection& db) {
    // All twenty lines go into one wide row, six values per line in the order
    // statementTransactionsTextColumns builds, 120 in all. This relies on kSampleLines holding
    // exactly twenty entries, matching that function's 1..20 loop.
    std::int64_t balance = kBeginningBalanceCents;
    QList<data::Value> values;
    for (const SampleLine& l : kSampleLines) {
        balance += l.depositCents - l.withdrawalCents;
        // A zero deposit or withdrawal is stored as a default QString rather than "0.00", and
        // every line carries the running balance after it.
        values << QString::fromLatin1(l.date) << QString::fromLatin1(l.check)
               << QString::fromLatin1(l.description)
               << (l.depositCents ? amount(l.depositCents) : QString())
               << (l.withdrawalCents ? amount(l.withdrawalCents) : QString()) << amount(balance);
    }
    insertRow(db, kTransactions, statementTransactionsTextColumns(), values);
}

// Builds the connection string for the given file, with the password under the provider's
// database-password key; the same string both creates and opens the file.
QString jetConnection(const QString& path, const QString& password) {
    data::ConnectionString cs;
    cs.set(QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    cs.set(QStringLiteral("Data Source"), path);
    cs.set(QStringLiteral("Jet OLEDB:Database Password"), password);
    return cs.toString();
}

} // namespace

// These are the details table's text columns in table order; the table also has ID first and
// BankLogo last.
QStringList statementDetailsTextColumns() {
    return {QStringLiteral("ClientName"),
            QStringLiteral("ClientAddress"),
            QStringLiteral("ClientCtyStateZip"),
            QStringLiteral("StateofResidence"),
            QStringLiteral("OverDrftAcctNmbr"),
            QStringLiteral("OverDrftAcctType"),
            QStringLiteral("StatemntBeginDate"),
            QStringLiteral("StatemntEndDate"),
            QStringLiteral("ClientAccountNumber"),
            QStringLiteral("BeginningBalanceonDay1"),
            QStringLiteral("EndingBalanceonDay31"),
            QStringLiteral("MonthlyDepositsCredits"),
            QStringLiteral("MonthlyWithdrwlsDbts"),
            QStringLiteral("AverageMnthlyLedgerBal"),
            QStringLiteral("BankName"),
            QStringLiteral("BankAccountName"),
            QStringLiteral("BankPhoneEnglish"),
            QStringLiteral("BankPhoneSpanish"),
            QStringLiteral("BankAddress"),
            QStringLiteral("BankCtyStateZip"),
            QStringLiteral("BankWireRoutingNumber"),
            QStringLiteral("BankDrctDpstRoutingNumber"),
            QStringLiteral("BankWebsiteURL")};
}

QStringList statementTransactionsTextColumns() {
    QStringList columns;
    // The names run line by line: Transdate1, CheckNumber1, Description1, Deposits1, Withdraws1,
    // EndBalnce1, Transdate2, … EndBalnce20, which is 120 columns.
    for (int n = 1; n <= 20; ++n) {
        for (const char* prefix :
             {"Transdate", "CheckNumber", "Description", "Deposits", "Withdraws", "EndBalnce"})
            columns << QString::fromLatin1(prefix) + QString::number(n);
    }
    return columns;
}

QByteArray sampleLogoPng() {
    QImage image(128, 128, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter lives in this inner block, so it is destroyed and painting finishes before
        // the image is encoded below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // A navy disc with a white columned bank front.
        p.setPen(Qt::NoPen);
        // From the outside in, the logo is a navy disc, a gold ring 4 pixels wide (108 minus 100
        // over two) and a navy centre, with the bank front drawn over them in white.
        p.setBrush(QColor(0x1B, 0x3A, 0x6B));
        p.drawEllipse(QRectF(2, 2, 124, 124));
        p.setBrush(QColor(0xF2, 0xB1, 0x34));
        p.drawEllipse(QRectF(10, 10, 108, 108));
        p.setBrush(QColor(0x1B, 0x3A, 0x6B));
        p.drawEllipse(QRectF(14, 14, 100, 100));
        p.setBrush(Qt::white);
        QPainterPath roof;
        roof.moveTo(28, 50);
        roof.lineTo(64, 28);
        roof.lineTo(100, 50);
        roof.closeSubpath();
        p.drawPath(roof);
        p.drawRect(QRectF(30, 52, 68, 6));
        // The four columns start at x 35, 51, 67 and 83, and each is 9 pixels wide.
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(35 + i * 16, 61, 9, 28));
        p.drawRect(QRectF(30, 91, 68, 5));
        p.drawRect(QRectF(26, 98, 76, 6));
    }
    // The PNG is encoded into memory through a QBuffer over png, ready for the BankLogo long
    // binary column.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

bool writeStatementDatabase(const QString& path, const QString& password, QString* error) {
    // An empty password is refused before any file is created.
    if (password.isEmpty()) {
        *error = QStringLiteral("the database password is empty; the file must be encrypted");
        return false;
    }
    // SQLite creates the staged file, and may leave a journal beside it.
    io::StagedFile staged(QFileInfo(path).absoluteFilePath(),
                          io::StagedFile::WriterCreates{{QStringLiteral("-journal")}});
    // Every step works on the staged file, and Commit is reached only if all of them succeed; any
    // exception goes to the catches below, which set error.
    try {
        // The encrypted, empty database is created first and then reopened with the same
        // connection string to fill it.
        data::createDatabase(jetConnection(staged.Path(), password));
        {
            data::Connection db;
            db.open(jetConnection(staged.Path(), password));
            // Both tables and both rows go in as one transaction.
            db.beginTransaction();
            db.execute(createTableSql(kDetails, statementDetailsTextColumns(), true));
            db.execute(createTableSql(kTransactions, statementTransactionsTextColumns(), false));
            insertSampleStatement(db);
            insertSampleTransactions(db);
            db.commit();
            // The connection is closed inside its own block, so it is gone before the lock is
            // taken and the staged file is moved.
            db.close();
        }
        // A publication with the old file open would go on writing to a file
        // that is no longer the database.
        data::DatabaseLock inUse(QFileInfo(path).absoluteFilePath(),
                                 data::DatabaseLock::Mode::Exclusive);
        // The commit happens while the exclusive lock is held; inUse is destroyed when the
        // function returns.
        staged.Commit();
        return true;
    } catch (const data::DataError& e) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, e.message());
    } catch (const io::FileError& e) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, e.message());
    } catch (const std::exception& e) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(e.what()));
    }
    // Only the catch blocks lead here, each having set error.
    return false;
}

bool passwordFromScript(const QString& scriptPath, QString* password, QString* error) {
    // The whole script is read and split on newlines, and a trailing carriage return is dropped so
    // files with CRLF line ends match too.
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(scriptPath, file.errorString());
        return false;
    }
    // Key=Value lines; a value's own lines are separated by the byte 0xB6.
    const QByteArray key = "StartupAction=";
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Only lines that start exactly with StartupAction= are examined.
        if (!line.startsWith(key))
            continue;
        // The value is split into its actions on the separator byte and each action is trimmed.
        // The first action starting with vrnOpenAccessDatabase decides the result, and any later
        // ones are never read.
        for (const QByteArray& action : line.mid(key.size()).split('\xB6')) {
            const QByteArray text = action.trimmed();
            if (!text.startsWith("vrnOpenAccessDatabase"))
                continue;
            // Parameters stand in double quotes; none holds a quote itself.
            QList<QByteArray> params;
            // Collects the text between successive pairs of quotes and ignores an unpaired final
            // quote; for vrnOpenAccessDatabase("a","b","pw") params holds a, b and pw.
            qsizetype at = text.indexOf('"');
            while (at >= 0) {
                const qsizetype end = text.indexOf('"', at + 1);
                if (end < 0)
                    break;
                params << text.mid(at + 1, end - at - 1);
                at = text.indexOf('"', end + 1);
            }
            // A missing or empty third parameter fails, so an unencrypted database is never
            // produced from the script.
            if (params.size() < 3 || params[2].isEmpty()) {
                *error = QStringLiteral("the startup action of %1 opens the database without a "
                                        "password")
                             .arg(scriptPath);
                return false;
            }
            *password = QString::fromLatin1(params[2]);
            return true;
        }
    }
    *error =
        QStringLiteral("the startup action of %1 does not open an Access database").arg(scriptPath);
    // Reached when no StartupAction line holds a vrnOpenAccessDatabase action.
    return false;
}

} // namespace kx::statement
