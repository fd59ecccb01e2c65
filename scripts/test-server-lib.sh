# Sourced by run.sh and with-test-server.sh: starts the local company test server with the demo account.
#
#   start_test_server PROGRAM DATA_FOLDER LOG
#
# Starts PROGRAM (build/stage/tools/company_test_server) in the background with its state in
# DATA_FOLDER and its output in LOG, sets test_server_pid, waits until it has printed the demo account
# and exports QUENMOOR_SERVER_URL and QUENMOOR_SERVER_KEY from what it printed. When the server ends
# before that, prints its output and exits 1.
start_test_server() {
  local program=$1 data=$2 log=$3
  "$program" --data "$data" --demo-account >"$log" 2>&1 &
  test_server_pid=$!
  for _ in $(seq 100); do
    grep -q '^Demo account:' "$log" 2>/dev/null && break
    kill -0 "$test_server_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.1
  done
  QUENMOOR_SERVER_URL="$(sed -n 's/^QUENMOOR_SERVER_URL=//p' "$log")"
  QUENMOOR_SERVER_KEY="$(sed -n 's/^QUENMOOR_SERVER_KEY=//p' "$log")"
  export QUENMOOR_SERVER_URL QUENMOOR_SERVER_KEY
}
