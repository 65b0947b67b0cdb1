/* The SQLCipher wrapper: SQLCipher's static library behind one table of
 * functions. The build renames every symbol the library defines, and this
 * file's calls to them, to kxsc_*, so SQLCipher's sqlite3_* never meet the
 * system SQLite linked into the same binary. */
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>
#include <stdio.h>

#include "platform/data/jet/SqliteApi.h"

/* The archive is compiled as PIE and reaches stdout and stderr through
 * direct relocations, which a shared object cannot have against the C
 * library's variables; the build renames them to these hidden copies. */
__attribute__((visibility("hidden"))) FILE* kx_sqlcipher_stdout;
__attribute__((visibility("hidden"))) FILE* kx_sqlcipher_stderr;

__attribute__((constructor)) static void kxSqlCipherInit(void) {
    kx_sqlcipher_stdout = stdout;
    kx_sqlcipher_stderr = stderr;
}

static int kxKey(sqlite3* db, const void* key, int n) {
    return sqlite3_key(db, key, n);
}
static int kxRekey(sqlite3* db, const void* key, int n) {
    return sqlite3_rekey(db, key, n);
}

/* Returns SQLCipher's functions; the table lives as long as the process. */
const struct KxSqliteApi* kx_sqlcipher_api(void) {
    static struct KxSqliteApi api;
    static int ready;
    if (!ready) {
        api.libversion = sqlite3_libversion;
        api.open_v2 = (void*)sqlite3_open_v2;
        api.close_v2 = (void*)sqlite3_close_v2;
        api.key = (void*)kxKey;
        api.rekey = (void*)kxRekey;
        api.busy_timeout = (void*)sqlite3_busy_timeout;
        api.exec = (void*)sqlite3_exec;
        api.free = sqlite3_free;
        api.errmsg = (void*)sqlite3_errmsg;
        api.extended_errcode = (void*)sqlite3_extended_errcode;
        api.changes = (void*)sqlite3_changes;
        api.last_insert_rowid = (void*)sqlite3_last_insert_rowid;
        api.get_autocommit = (void*)sqlite3_get_autocommit;
        api.prepare_v2 = (void*)sqlite3_prepare_v2;
        api.step = (void*)sqlite3_step;
        api.reset = (void*)sqlite3_reset;
        api.finalize = (void*)sqlite3_finalize;
        api.bind_parameter_count = (void*)sqlite3_bind_parameter_count;
        api.bind_null = (void*)sqlite3_bind_null;
        api.bind_int64 = (void*)sqlite3_bind_int64;
        api.bind_double = (void*)sqlite3_bind_double;
        api.bind_text = (void*)sqlite3_bind_text;
        api.bind_blob = (void*)sqlite3_bind_blob;
        api.column_count = (void*)sqlite3_column_count;
        api.column_type = (void*)sqlite3_column_type;
        api.column_int64 = (void*)sqlite3_column_int64;
        api.column_double = (void*)sqlite3_column_double;
        api.column_text = (void*)sqlite3_column_text;
        api.column_blob = (void*)sqlite3_column_blob;
        api.column_bytes = (void*)sqlite3_column_bytes;
        api.column_name = (void*)sqlite3_column_name;
        api.column_decltype = (void*)sqlite3_column_decltype;
        api.column_table_name = (void*)sqlite3_column_table_name;
        api.column_origin_name = (void*)sqlite3_column_origin_name;
        api.create_function_v2 = (void*)sqlite3_create_function_v2;
        api.create_collation_v2 = (void*)sqlite3_create_collation_v2;
        api.value_type = (void*)sqlite3_value_type;
        api.value_int64 = (void*)sqlite3_value_int64;
        api.value_double = (void*)sqlite3_value_double;
        api.value_text = (void*)sqlite3_value_text;
        api.value_bytes = (void*)sqlite3_value_bytes;
        api.value_blob = (void*)sqlite3_value_blob;
        api.result_null = (void*)sqlite3_result_null;
        api.result_int64 = (void*)sqlite3_result_int64;
        api.result_double = (void*)sqlite3_result_double;
        api.result_text = (void*)sqlite3_result_text;
        api.result_blob = (void*)sqlite3_result_blob;
        api.result_error = (void*)sqlite3_result_error;
        api.result_value = (void*)sqlite3_result_value;
        api.user_data = (void*)sqlite3_user_data;
        api.aggregate_context = (void*)sqlite3_aggregate_context;
        ready = 1;
    }
    return &api;
}
