# Sourced by scripts/test.sh: starts a print scheduler of its own in a
# temporary folder, with two cups-pdf queues: TessellaReceipt, for the test
# that sends a receipt to a real queue, and TessellaA4, the default. The tests
# then see this scheduler alone (CUPS_SERVER) and find the queue and the
# folder its PDFs arrive in through TESSELLA_TEST_CUPS_QUEUE and
# TESSELLA_TEST_CUPS_PDF_DIR. Where the scheduler cannot start, it says why and
# sets nothing: that test skips. stop_cups stops and removes it.
cupsdir=""
cupspid=""
cups_why=""

stop_cups() {
  if [ -n "$cupspid" ]; then
    kill "$cupspid" 2>/dev/null || true
    wait "$cupspid" 2>/dev/null || true
  fi
  [ -n "$cupsdir" ] && rm -rf "$cupsdir"
  cupspid=""
  cupsdir=""
}

start_cups() {
  [ "$(id -u)" -eq 0 ] || { cups_why="not run as root"; return 1; }
  [ -x /usr/sbin/cupsd ] && [ -x /usr/lib/cups/backend/cups-pdf ] && command -v lpadmin >/dev/null \
    || { cups_why="cups or cups-pdf is not installed"; return 1; }
  cupsdir=$(mktemp -d /tmp/tessella-cups.XXXXXX)
  chmod 755 "$cupsdir" # filters run as user lp and read the spool below it
  # A temporary folder below the spool: cupsd makes it writable for the filters' user.
  mkdir -p "$cupsdir"/etc "$cupsdir"/spool/tmp "$cupsdir"/state "$cupsdir"/cache "$cupsdir"/log
  cat >"$cupsdir/cups-files.conf" <<EOF
ServerRoot $cupsdir/etc
RequestRoot $cupsdir/spool
TempDir $cupsdir/spool/tmp
StateDir $cupsdir/state
CacheDir $cupsdir/cache
ErrorLog $cupsdir/log/error_log
AccessLog $cupsdir/log/access_log
PageLog $cupsdir/log/page_log
SystemGroup root
EOF
  # Reached only through a socket in the private folder: anyone may administer it.
  cat >"$cupsdir/etc/cupsd.conf" <<EOF
Listen $cupsdir/cups.sock
LogLevel warn
Browsing off
DefaultAuthType None
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  /usr/sbin/cupsd -f -c "$cupsdir/etc/cupsd.conf" -s "$cupsdir/cups-files.conf" >"$cupsdir/log/cupsd.out" 2>&1 &
  cupspid=$!
  local i
  for i in $(seq 50); do
    CUPS_SERVER="$cupsdir/cups.sock" lpstat -r 2>/dev/null | grep -q 'scheduler is running' && break
    kill -0 "$cupspid" 2>/dev/null || { cups_why="cupsd ended: $(tail -n 3 "$cupsdir/log/cupsd.out")"; return 1; }
    sleep 0.2
  done
  # A second queue is the system default, so that a test can tell the
  # receipt printer from the default printer.
  local q
  for q in TessellaReceipt TessellaA4; do
    CUPS_SERVER="$cupsdir/cups.sock" lpadmin -p "$q" -E -v cups-pdf:/ \
      -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null || { cups_why="lpadmin could not add $q"; return 1; }
  done
  CUPS_SERVER="$cupsdir/cups.sock" lpadmin -d TessellaA4 || { cups_why="lpadmin could not set the default"; return 1; }
}

if start_cups; then
  export CUPS_SERVER="$cupsdir/cups.sock"
  export TESSELLA_TEST_CUPS_QUEUE=TessellaReceipt
  # cups-pdf writes into the PDF folder of the job's owner.
  TESSELLA_TEST_CUPS_PDF_DIR="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
  export TESSELLA_TEST_CUPS_PDF_DIR
else
  echo "No print scheduler for the tests ($cups_why): the real-queue receipt test skips." >&2
  stop_cups
fi
