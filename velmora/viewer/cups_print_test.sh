#!/usr/bin/env bash
# Runs the given test program against a print system of its own: a CUPS daemon in a temporary
# folder, whose only queue prints to PDF files and is the default printer. The program prints
# through that queue and checks the PDF it finds in $VELMORA_PRINT_OUTPUT.
set -euo pipefail
test_program=$1

if ((EUID != 0)); then
    echo "SKIPPED: starting a CUPS daemon and adding a print queue needs root"
    exit 77
fi

if [[ ! -x /usr/sbin/cupsd || ! -e /usr/lib/cups/backend/cups-pdf || ! -x /usr/bin/pdftoppm ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends cups printer-driver-cups-pdf poppler-utils
fi

work=$(mktemp -d /tmp/velmora-cups.XXXXXX)
queue=velmora_print_test_$$
# The PDF backend reads a queue's settings from this fixed place only.
queue_settings=/etc/cups/cups-pdf-$queue.conf
cupsd_pid=

stop() {
    if [[ -n $cupsd_pid ]]; then
        kill "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
    fi
    rm -f "$queue_settings"
    rm -rf "$work"
}
trap stop EXIT

# Filters run as the print system's own user, which must reach the job files.
chmod 755 "$work"
mkdir -p "$work"/{etc/ppd,spool,cache,state,log,out}
mkdir -m 1777 "$work/tmp"

cat >"$work/etc/cups-files.conf" <<EOF
ServerRoot $work/etc
RequestRoot $work/spool
CacheDir $work/cache
StateDir $work/state
TempDir $work/tmp
Printcap $work/printcap
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
SystemGroup root
EOF

cat >"$work/etc/cupsd.conf" <<EOF
LogLevel warn
Listen $work/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF

printf 'Out %s\nLog %s\n' "$work/out" "$work/log" >"$queue_settings"

/usr/sbin/cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER=$work/cups.sock
for _ in $(seq 100); do
    [[ -S $CUPS_SERVER ]] && lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
done

# lpadmin warns that PPD drivers are deprecated; the PDF queue still needs one.
lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
lpadmin -d "$queue"

status=0
HOME=$work VELMORA_PRINT_OUTPUT=$work/out "$test_program" || status=$?
if ((status != 0)); then
    echo "--- print system log" >&2
    cat "$work/log/error_log" >&2 || true
fi
exit "$status"
