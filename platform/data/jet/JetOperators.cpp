// Jet's operators where SQLite's differ: & and + on texts, dates as day
// numbers, \ and Mod on rounded operands, ^, and the bitwise logical operators
// with Jet's rules for Null. The translator turns each use into a call.
#include "platform/data/jet/JetFunctionTable.h"

#include <cmath>

namespace kx::data::jet {

namespace {

bool isText(const Value& v) {
    return v.typeId() == QMetaType::QString;
}

// Both operands as numbers; *date is set when one of them is a date.
void numbers(const Args& a, double* x, double* y, bool* xDate, bool* yDate) {
    *xDate = isDateValue(a[0], x);
    *yDate = isDateValue(a[1], y);
    if (!*xDate)
        *x = num(a[0]);
    if (!*yDate)
        *y = num(a[1]);
}

// a & b: Null counts as empty text; Null & Null is Null.
Value cat(const Args& a) {
    if (a[0].isNull() && a[1].isNull())
        return {};
    QString s;
    if (!a[0].isNull())
        s = str(a[0]);
    if (!a[1].isNull())
        s += str(a[1]);
    return s;
}

// a + b: two texts join; a date plus days is a date.
Value add(const Args& a) {
    if (anyNull(a, 2))
        return {};
    if (isText(a[0]) && isText(a[1]) && !isDateValue(a[0]) && !isDateValue(a[1]))
        return a[0].toString() + a[1].toString();
    double x, y;
    bool xDate, yDate;
    numbers(a, &x, &y, &xDate, &yDate);
    if (xDate || yDate)
        return dateValue(x + y);
    return numberValue(x + y);
}

// a - b: date minus date is days; date minus days is a date.
Value sub(const Args& a) {
    if (anyNull(a, 2))
        return {};
    double x, y;
    bool xDate, yDate;
    numbers(a, &x, &y, &xDate, &yDate);
    if (xDate && yDate)
        return numberValue(x - y);
    if (xDate || yDate)
        return dateValue(x - y);
    return numberValue(x - y);
}

Value div(const Args& a) {
    if (anyNull(a, 2))
        return {};
    const double y = num(a[1]);
    if (y == 0)
        throw Failure{QStringLiteral("Division by zero")};
    return num(a[0]) / y;
}

// Operands of \ and Mod are rounded to whole numbers first.
void wholeOperands(const Args& a, qint64* x, qint64* y) {
    *x = toLong(a[0]);
    *y = toLong(a[1]);
    if (*y == 0)
        throw Failure{QStringLiteral("Division by zero")};
}

Value idiv(const Args& a) {
    if (anyNull(a, 2))
        return {};
    qint64 x, y;
    wholeOperands(a, &x, &y);
    if (y == -1)
        return qlonglong(-x);
    return qlonglong(x / y);
}

Value mod(const Args& a) {
    if (anyNull(a, 2))
        return {};
    qint64 x, y;
    wholeOperands(a, &x, &y);
    if (y == -1)
        return qlonglong(0);
    return qlonglong(x % y);
}

Value pow(const Args& a) {
    if (anyNull(a, 2))
        return {};
    const double x = num(a[0]), y = num(a[1]);
    if (x == 0 && y < 0)
        throw Failure{QStringLiteral("Division by zero")};
    const double r = std::pow(x, y);
    if (std::isnan(r))
        invalidCall();
    if (std::isinf(r))
        overflow();
    return numberValue(r);
}

// Logical operators work bit by bit on whole numbers; True is -1.
Value bitNot(const Args& a) {
    if (a[0].isNull())
        return {};
    return qlonglong(~toLong(a[0]));
}

Value bitAnd(const Args& a) {
    // Null And False is False: no value of the Null makes it anything else.
    if (a[0].isNull() && a[1].isNull())
        return {};
    if (a[0].isNull() || a[1].isNull()) {
        const qint64 known = toLong(a[0].isNull() ? a[1] : a[0]);
        return known == 0 ? Value(qlonglong(0)) : Value();
    }
    return qlonglong(toLong(a[0]) & toLong(a[1]));
}

Value bitOr(const Args& a) {
    if (a[0].isNull() && a[1].isNull())
        return {};
    if (a[0].isNull() || a[1].isNull()) {
        const qint64 known = toLong(a[0].isNull() ? a[1] : a[0]);
        return known == -1 ? Value(qlonglong(-1)) : Value();
    }
    return qlonglong(toLong(a[0]) | toLong(a[1]));
}

Value bitXor(const Args& a) {
    if (anyNull(a, 2))
        return {};
    return qlonglong(toLong(a[0]) ^ toLong(a[1]));
}

Value bitEqv(const Args& a) {
    if (anyNull(a, 2))
        return {};
    return qlonglong(~(toLong(a[0]) ^ toLong(a[1])));
}

Value bitImp(const Args& a) {
    if (a[0].isNull() && a[1].isNull())
        return {};
    if (a[0].isNull()) // Null Imp True is True
        return toLong(a[1]) == -1 ? Value(qlonglong(-1)) : Value();
    if (a[1].isNull()) // False Imp Null is True
        return toLong(a[0]) == 0 ? Value(qlonglong(-1)) : Value();
    return qlonglong(~toLong(a[0]) | toLong(a[1]));
}

Value like(const Args& a) {
    if (anyNull(a, 2))
        return {};
    return qlonglong(likeMatch(str(a[0]), str(a[1])) ? -1 : 0);
}

const Fn operators[] = {
    {"cat", 2, true, cat},    {"add", 2, true, add},    {"sub", 2, true, sub},
    {"div", 2, true, div},    {"idiv", 2, true, idiv},  {"mod", 2, true, mod},
    {"pow", 2, true, pow},    {"not", 1, true, bitNot}, {"and", 2, true, bitAnd},
    {"or", 2, true, bitOr},   {"xor", 2, true, bitXor}, {"eqv", 2, true, bitEqv},
    {"imp", 2, true, bitImp}, {"like", 2, true, like},
};

} // namespace

std::span<const Fn> operatorFunctions() {
    return operators;
}

} // namespace kx::data::jet
