/*
 * Runs a command's text against the session of the connection it was built with. The session is
 * fetched afresh on each call, so a closed connection makes every session-based call throw
 * DataError.
 */
#include "platform/data/Command.h"

#include "platform/data/DataError.h"

namespace kx::data {

Command::Command(Connection& connection) : connection_(connection) {}

std::shared_ptr<Session> Command::session() const {
    auto s = connection_.session();
    if (!s)
        throw DataError(QStringLiteral("Operation is not allowed when the object is closed."));
    return s;
}

Parameter* Command::findParameter(const QString& name) {
    for (auto& p : params_)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void Command::refreshParameters() {
    params_ = session()->procedureParameters(text_);
}

// affected stays -1 unless the session reports a count; false asks for no rows.
std::int64_t Command::execute() {
    std::int64_t affected = -1;
    session()->run(type_, text_, params_, false, CursorLocation::Client, &affected);
    return affected;
}

std::unique_ptr<RecordSet> Command::open(CursorLocation cursor) {
    return session()->run(type_, text_, params_, true, cursor, nullptr);
}

} // namespace kx::data
