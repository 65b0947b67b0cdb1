// A command with parameters, as ADO's Command: SQL text with "?" markers, a
// table name, or a stored procedure with its parameters.
#pragma once

#include "platform/data/Connection.h"

namespace kx::data {

class Command {
public:
    explicit Command(Connection& connection);

    void setText(const QString& text) { text_ = text; }
    QString text() const { return text_; }
    void setType(CommandType type) { type_ = type; }
    CommandType type() const { return type_; }

    // Bound in order to the "?" markers, or to the procedure's parameters.
    QList<Parameter>& parameters() { return params_; }
    const QList<Parameter>& parameters() const { return params_; }
    // The parameter called name (without regard to case), or null.
    Parameter* findParameter(const QString& name);
    // Replaces the parameters by those the data store declares for the
    // procedure named by text(); throws DataError.
    void refreshParameters();

    // Runs without rows; output parameters are filled. Returns changed rows or -1.
    std::int64_t execute();
    // Runs for rows (null when there were none); output parameters filled.
    std::unique_ptr<RecordSet> open(CursorLocation cursor = CursorLocation::Client);

private:
    std::shared_ptr<Session> session() const;
    Connection& connection_;
    QString text_;
    CommandType type_ = CommandType::Text;
    QList<Parameter> params_;
};

} // namespace kx::data
