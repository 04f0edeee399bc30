# Sourced by scripts that need a PostgreSQL server of their own: starts one in
# a temporary folder (as user postgres when run as root), sets $pgdir (its
# socket folder) and $port, and stops and removes it when the script exits.
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
pgdir=$(mktemp -d /tmp/tessella-pg.XXXXXX)
run_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
[ "$(id -u)" -eq 0 ] && chown postgres "$pgdir"
stop_pg() {
  run_pg "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
}
trap stop_pg EXIT
# A random port may be in use by another program (or another test run), and
# then the server does not start: try another port, a few times.
start_pg() {
  local attempt
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    port=$(( 20000 + RANDOM % 20000 ))
    if run_pg "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w \
        -o "-p $port -k $pgdir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" \
        start >/dev/null 2>&1; then
      return 0
    fi
  done
  echo "the throwaway PostgreSQL server did not start on any of 10 ports. Its log:" >&2
  tail -n 20 "$pgdir/log" >&2
  return 1
}
run_pg "$pgbin/initdb" -N -D "$pgdir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
start_pg
