// The statement application's database PenwickDB.mdb: its two tables, the
// sample statement and transaction record it ships with, and the writer that
// makes the file through the embedded engine.
//
//   QString error;
//   if (!kx::statement::writeStatementDatabase("build/statement/PenwickDB.mdb",
//                                              password, &error)) ...
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kx::statement {

// The text columns of each table in table order; both tables also have the
// auto-numbered key "ID" first, and StatementDetails ends with the picture
// column "BankLogo".
QStringList statementDetailsTextColumns();
QStringList statementTransactionsTextColumns();

// The sample bank logo: a 128 x 128 RGBA PNG, drawn the same every time.
// Needs a QGuiApplication (the offscreen platform serves).
QByteArray sampleLogoPng();

// Creates the database at path, encrypted with password (which must not be
// empty), with both tables and one sample record in each. The file is built
// beside path and renamed over it only when complete, so path afterwards is
// the old file or the whole new one. Returns false with *error set (never
// naming the password) on failure.
bool writeStatementDatabase(const QString& path, const QString& password, QString* error);

// The database password passed by the startup action of a publication script
// (the third parameter of its vrnOpenAccessDatabase line). Returns false with
// *error set when the script has no such line or cannot be read.
bool passwordFromScript(const QString& scriptPath, QString* password, QString* error);

} // namespace kx::statement
