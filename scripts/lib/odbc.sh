# Sourced by the service scripts: one private ODBC driver list for all of them.
# kx_odbc_list makes the list once, in a temporary folder removed at exit, with the
# drivers the tests use without a service (SQLite3, MDBTools), and exports ODBCSYSINI
# and ODBCINI; kx_odbc_driver NAME LIBRARY [LINE...] adds a driver section to it.
# Debian's own odbcinst.ini is not used: it turns on psqlODBC's CommLog, which
# leaves a log file in the temporary folder on every disconnect.
# shellcheck source=at-exit.sh
source "$(dirname "${BASH_SOURCE[0]}")/at-exit.sh"
KX_ODBC_LIB=${KX_ODBC_LIB:-/usr/lib/x86_64-linux-gnu/odbc}
kx_odbc_list() {
    if [ -z "${KX_ODBC_DIR:-}" ] || [ ! -d "$KX_ODBC_DIR" ]; then
        KX_ODBC_DIR=$(mktemp -d /tmp/kx-odbc.XXXXXX)
        chmod 755 "$KX_ODBC_DIR"
        kx_at_exit "rm -rf '$KX_ODBC_DIR'"
        cat >"$KX_ODBC_DIR/odbcinst.ini" <<INI
[SQLite3]
Driver=$KX_ODBC_LIB/libsqlite3odbc.so

[MDBTools]
Driver=$KX_ODBC_LIB/libmdbodbc.so
INI
        : >"$KX_ODBC_DIR/odbc.ini"
        export ODBCSYSINI="$KX_ODBC_DIR"
        export ODBCINI="$KX_ODBC_DIR/odbc.ini"
    fi
}
kx_odbc_driver() {
    local name=$1 library=$2
    shift 2
    kx_odbc_list
    grep -qxF "[$name]" "$KX_ODBC_DIR/odbcinst.ini" && return 0
    {
        printf '\n[%s]\nDriver=%s\n' "$name" "$library"
        local line
        for line in "$@"; do
            printf '%s\n' "$line"
        done
    } >>"$KX_ODBC_DIR/odbcinst.ini"
}
