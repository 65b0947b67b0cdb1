# Sourced by scripts/test.sh: the private ODBC driver list (scripts/lib/odbc.sh), also
# when no database server is started; the server scripts add their drivers to it.
# shellcheck source=../lib/odbc.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/odbc.sh"
kx_odbc_list
