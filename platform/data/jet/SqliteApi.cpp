/*
 * Builds the function table for the system SQLite linked into this program and returns it or the
 * SQLCipher wrapper's table. Code that opens a file picks one of the two pointers and passes it to
 * SqliteDb, whose statements call SQLite only through it. The system table is built on first use
 * and kept until the program exits.
 */
#include "platform/data/jet/SqliteEngine.h"

#include <sqlite3.h>

// Declared with C linkage, so the wrapper's table is reached by this one plain name and none of
// its SQLite symbols are linked here.
extern "C" const KxSqliteApi* kx_sqlcipher_api(void);

namespace kx::data {

namespace {

// Casts a function pointer to the table's type. It is needed where SQLite's header uses
// sqlite3_int64 and the table uses long long.
template <typename To, typename From> To fn(From f) {
    return reinterpret_cast<To>(f);
}

KxSqliteApi makeSystemApi() {
    // Value-initialised, so any member not set below stays null.
    KxSqliteApi a{};
    a.libversion = sqlite3_libversion;
    a.open_v2 = sqlite3_open_v2;
    a.close_v2 = sqlite3_close_v2;
    // Null key and rekey mark the table as plain SQLite; SqliteDb refuses a key when they are
    // null.
    a.key = nullptr;
    a.rekey = nullptr;
    a.busy_timeout = sqlite3_busy_timeout;
    a.exec = sqlite3_exec;
    a.free = sqlite3_free;
    a.errmsg = sqlite3_errmsg;
    a.extended_errcode = sqlite3_extended_errcode;
    a.changes = sqlite3_changes;
    a.last_insert_rowid = fn<long long (*)(sqlite3*)>(sqlite3_last_insert_rowid);
    a.get_autocommit = sqlite3_get_autocommit;
    a.prepare_v2 = sqlite3_prepare_v2;
    a.step = sqlite3_step;
    a.reset = sqlite3_reset;
    a.finalize = sqlite3_finalize;
    a.bind_parameter_count = sqlite3_bind_parameter_count;
    a.bind_null = sqlite3_bind_null;
    a.bind_int64 = fn<int (*)(sqlite3_stmt*, int, long long)>(sqlite3_bind_int64);
    a.bind_double = sqlite3_bind_double;
    a.bind_text = sqlite3_bind_text;
    a.bind_blob = sqlite3_bind_blob;
    a.column_count = sqlite3_column_count;
    a.column_type = sqlite3_column_type;
    a.column_int64 = fn<long long (*)(sqlite3_stmt*, int)>(sqlite3_column_int64);
    a.column_double = sqlite3_column_double;
    a.column_text = sqlite3_column_text;
    a.column_blob = sqlite3_column_blob;
    a.column_bytes = sqlite3_column_bytes;
    a.column_name = sqlite3_column_name;
    a.column_decltype = sqlite3_column_decltype;
    a.column_table_name = sqlite3_column_table_name;
    a.column_origin_name = sqlite3_column_origin_name;
    a.create_function_v2 = sqlite3_create_function_v2;
    a.create_collation_v2 = sqlite3_create_collation_v2;
    a.value_type = sqlite3_value_type;
    a.value_int64 = fn<long long (*)(sqlite3_value*)>(sqlite3_value_int64);
    a.value_double = sqlite3_value_double;
    a.value_text = sqlite3_value_text;
    a.value_bytes = sqlite3_value_bytes;
    a.value_blob = sqlite3_value_blob;
    a.result_null = sqlite3_result_null;
    a.result_int64 = fn<void (*)(sqlite3_context*, long long)>(sqlite3_result_int64);
    a.result_double = sqlite3_result_double;
    a.result_text = sqlite3_result_text;
    a.result_blob = sqlite3_result_blob;
    a.result_error = sqlite3_result_error;
    a.result_value = sqlite3_result_value;
    a.user_data = sqlite3_user_data;
    a.aggregate_context = sqlite3_aggregate_context;
    return a;
}

} // namespace

const KxSqliteApi* systemSqliteApi() {
    // A function-local static is initialised once, even across threads, and the returned pointer
    // stays valid for the whole run.
    static const KxSqliteApi api = makeSystemApi();
    return &api;
}

const KxSqliteApi* sqlcipherApi() {
    return kx_sqlcipher_api();
}

} // namespace kx::data
