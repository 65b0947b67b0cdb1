/* The SQLite functions the embedded engine uses, as a table, so that one
 * engine runs on the system SQLite (plain files) and on the SQLCipher wrapper
 * (encrypted files) in the same process without their symbols meeting.
 * Plain C: the SQLCipher wrapper is compiled against SQLCipher's own header. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Declares, as plain C, a table of SQLite entry points with SQLite's own types left opaque, so C++
   code compiled against either the system header or SQLCipher's can fill or call it. Each member
   has the shape of the SQLite function of the same name, with long long where SQLite writes
   sqlite3_int64. A caller opens a handle with open_v2, prepares, binds, steps and reads statements
   with the stmt members, and registers functions and collations that read values and set results
   through the value and result members. Every handle and statement must be used only with the
   table that created it. */
struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;
struct sqlite3_context;

/* Releases a buffer handed to bind_text, bind_blob, result_text or result_blob; SQLite's
   SQLITE_STATIC and SQLITE_TRANSIENT markers are passed here too. */
typedef void (*KxSqliteDestructor)(void*);
/* Shape of a scalar function or aggregate step: context, argument count, argument array. */
typedef void (*KxSqliteFunc)(struct sqlite3_context*, int, struct sqlite3_value**);

/* Filled by makeSystemApi for the system library, or returned by kx_sqlcipher_api for the
   encrypted one. */
struct KxSqliteApi {
    const char* (*libversion)(void);
    /* vfs null selects the default file system layer. */
    int (*open_v2)(const char* file, struct sqlite3** db, int flags, const char* vfs);
    int (*close_v2)(struct sqlite3* db);
    int (*key)(struct sqlite3* db, const void* key, int n);   /* null on plain SQLite */
    int (*rekey)(struct sqlite3* db, const void* key, int n); /* null on plain SQLite */
    int (*busy_timeout)(struct sqlite3* db, int ms);
    /* Runs every statement in sql; on failure err may receive a message that must be released with
       free. */
    int (*exec)(struct sqlite3* db, const char* sql, int (*cb)(void*, int, char**, char**),
                void* arg, char** err);
    /* Frees memory SQLite allocated, such as exec's error text; null is allowed. */
    void (*free)(void* p);
    const char* (*errmsg)(struct sqlite3* db);
    int (*extended_errcode)(struct sqlite3* db);
    int (*changes)(struct sqlite3* db);
    /* Rowid of the most recent successful insert on this connection. */
    long long (*last_insert_rowid)(struct sqlite3* db);
    /* Non-zero while no explicit transaction is open. */
    int (*get_autocommit)(struct sqlite3* db);
    int (*prepare_v2)(struct sqlite3* db, const char* sql, int n, struct sqlite3_stmt** stmt,
                      const char** tail);
    int (*step)(struct sqlite3_stmt* stmt);
    int (*reset)(struct sqlite3_stmt* stmt);
    int (*finalize)(struct sqlite3_stmt* stmt);
    int (*bind_parameter_count)(struct sqlite3_stmt* stmt);
    int (*bind_null)(struct sqlite3_stmt* stmt, int i);
    int (*bind_int64)(struct sqlite3_stmt* stmt, int i, long long v);
    int (*bind_double)(struct sqlite3_stmt* stmt, int i, double v);
    /* n is a byte count (negative reads up to the terminator); d decides whether SQLite copies v
       or reads it in place. */
    int (*bind_text)(struct sqlite3_stmt* stmt, int i, const char* v, int n, KxSqliteDestructor d);
    int (*bind_blob)(struct sqlite3_stmt* stmt, int i, const void* v, int n, KxSqliteDestructor d);
    int (*column_count)(struct sqlite3_stmt* stmt);
    int (*column_type)(struct sqlite3_stmt* stmt, int i);
    long long (*column_int64)(struct sqlite3_stmt* stmt, int i);
    double (*column_double)(struct sqlite3_stmt* stmt, int i);
    const unsigned char* (*column_text)(struct sqlite3_stmt* stmt, int i);
    const void* (*column_blob)(struct sqlite3_stmt* stmt, int i);
    int (*column_bytes)(struct sqlite3_stmt* stmt, int i);
    const char* (*column_name)(struct sqlite3_stmt* stmt, int i);
    const char* (*column_decltype)(struct sqlite3_stmt* stmt, int i);
    const char* (*column_table_name)(struct sqlite3_stmt* stmt, int i);
    const char* (*column_origin_name)(struct sqlite3_stmt* stmt, int i);
    /* func is set for scalar functions, step and final for aggregates; destroy receives app when
       the function is dropped. */
    int (*create_function_v2)(struct sqlite3* db, const char* name, int nArg, int enc, void* app,
                              KxSqliteFunc func, KxSqliteFunc step,
                              void (*final)(struct sqlite3_context*), KxSqliteDestructor destroy);
    /* compare returns negative, zero or positive for the two byte ranges, like memcmp. */
    int (*create_collation_v2)(struct sqlite3* db, const char* name, int enc, void* arg,
                               int (*compare)(void*, int, const void*, int, const void*),
                               KxSqliteDestructor destroy);
    int (*value_type)(struct sqlite3_value* v);
    long long (*value_int64)(struct sqlite3_value* v);
    double (*value_double)(struct sqlite3_value* v);
    const unsigned char* (*value_text)(struct sqlite3_value* v);
    int (*value_bytes)(struct sqlite3_value* v);
    const void* (*value_blob)(struct sqlite3_value* v);
    void (*result_null)(struct sqlite3_context* c);
    void (*result_int64)(struct sqlite3_context* c, long long v);
    void (*result_double)(struct sqlite3_context* c, double v);
    void (*result_text)(struct sqlite3_context* c, const char* v, int n, KxSqliteDestructor d);
    void (*result_blob)(struct sqlite3_context* c, const void* v, int n, KxSqliteDestructor d);
    void (*result_error)(struct sqlite3_context* c, const char* msg, int n);
    void (*result_value)(struct sqlite3_context* c, struct sqlite3_value* v);
    void* (*user_data)(struct sqlite3_context* c);
    /* Per-call memory of an aggregate, zeroed on first request and shared by its step and final
       calls. */
    void* (*aggregate_context)(struct sqlite3_context* c, int bytes);
};

#ifdef __cplusplus
}
#endif
