// Times full scans over an in-memory record set of N rows (default 200000):
//   raw      the record set alone: every row, every column's value (the anchor)
//   values   the data set, controls disabled: First/Next, every field's Value()
//   display  the same, every field's DisplayText() (formats applied)
// Prints "<name> <seconds>" per line.
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/data/ClientRecordSet.h"
#include "platform/data/Currency.h"
#include "platform/dataset/DataSet.h"

using namespace kx::data;
using namespace kx::dataset;

namespace {

std::shared_ptr<ClientRecordSet> Build(int rows) {
    QList<Column> cols;
    auto col = [&](const char* name, DataType t) {
        Column c;
        c.name = QString::fromLatin1(name);
        c.type = t;
        cols << c;
    };
    col("ID", DataType::Integer);
    col("Name", DataType::VarWChar);
    col("Amount", DataType::Double);
    col("Price", DataType::Currency);
    col("Added", DataType::Date);
    col("Active", DataType::Boolean);
    auto rs = std::make_shared<ClientRecordSet>(cols);
    const QDateTime base(QDate(2024, 1, 1), QTime(12, 0));
    for (int i = 0; i < rows; ++i)
        rs->appendRow({i, QStringLiteral("name %1").arg(i), i * 1.25,
                       QVariant::fromValue(Currency::fromUnits(i % 1000000)),
                       base.addSecs(qint64(i) * 61), i % 2 == 0});
    return rs;
}

double Seconds(QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    auto rs = Build(rows);
    volatile qsizetype sink = 0;

    QElapsedTimer t;
    t.start();
    for (int n = 1; n <= rs->recordCount(); ++n) {
        rs->moveTo(n);
        for (int c = 0; c < rs->columnCount(); ++c)
            sink = sink + rs->value(c).isNull();
    }
    std::printf("raw %.3f\n", Seconds(t));

    DataSet ds;
    ds.OpenWith(rs);
    ds.DisableControls();
    t.restart();
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int c = 0; c < ds.FieldCount(); ++c)
            sink = sink + ds.Fields(c)->Value().isNull();
    std::printf("values %.3f\n", Seconds(t));

    ds.FieldByName("Amount")->SetDisplayFormat(QStringLiteral("#,##0.00"));
    t.restart();
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int c = 0; c < ds.FieldCount(); ++c)
            sink = sink + ds.Fields(c)->DisplayText().size();
    std::printf("display %.3f\n", Seconds(t));
    ds.EnableControls();
    return 0;
}
