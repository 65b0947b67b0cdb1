# Sourced by scripts/test.sh: a private CUPS server with two queues that print
# to PDF files, one for the report engine's print-path test and one for the
# list-printing test, so that the two can run at the same time. Exports
# CUPS_SERVER (its socket), KX_CUPS_PRINTER and KX_CUPS_OUTPUT (reports),
# KX_CUPS_LIST_PRINTER and KX_CUPS_LIST_OUTPUT (lists); both queues use A4.
# Stopped by its process id at exit.
# shellcheck source=../lib/at-exit.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/at-exit.sh"
kx_cups_start() {
    command -v cupsd >/dev/null && command -v lpadmin >/dev/null || {
        echo "cups service: cupsd or lpadmin missing; the report print-path test skips, the list queue test fails" >&2
        return 0
    }
    local ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
    [ -r "$ppd" ] || { echo "cups service: $ppd missing" >&2; return 0; }
    local dir
    dir=$(mktemp -d /tmp/kx-cups.XXXXXX)
    chmod 755 "$dir"
    mkdir -p "$dir"/{spool,tmp,cache,state,log,out,ppd}
    chmod 1777 "$dir/out" "$dir/tmp"
    cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
MaxLogSize 0
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
    cat >"$dir/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Sandboxing Relaxed
CONF
    cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" &
    local pid=$!
    kx_at_exit "kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf '$dir'"
    export CUPS_SERVER="$dir/cups.sock"
    for _ in $(seq 1 50); do
        [ -S "$dir/cups.sock" ] && break
        sleep 0.1
    done
    local queue file
    for queue in KxPdf:printed.pdf KxListPdf:list.pdf; do
        file=${queue#*:}
        queue=${queue%%:*}
        if ! lpadmin -p "$queue" -E -v "file://$dir/out/$file" -P "$ppd" -o PageSize=A4 \
            2>"$dir/log/lpadmin"; then
            echo "cups service: lpadmin $queue failed: $(cat "$dir/log/lpadmin")" >&2
            return 0
        fi
    done
    export KX_CUPS_PRINTER=KxPdf
    export KX_CUPS_OUTPUT="$dir/out/printed.pdf"
    export KX_CUPS_LIST_PRINTER=KxListPdf
    export KX_CUPS_LIST_OUTPUT="$dir/out/list.pdf"
    export KX_CUPS_PID=$pid
}
kx_cups_start
