# The rounds every benchmark script runs, sourced by the scripts under bench/: a work folder and
# a folder for the programs' output, the simulated service, a home of its own for each
# tessaly-cli, the measurement of one run, and the rounds themselves.
#
# A script sets `rounds` (and may set PIN=1 in the environment), sources this file, calls
# bench_setup, then bench_rounds with a function of its own that runs one round of one program
# (calling bench_measure) and records the figures. The report reads the records with stats.awk.

set -euo pipefail
export LC_ALL=C TESSALY_PACE=0
bench_lib="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

bench_fail() {  # bench_fail MESSAGE...: says why and ends the script
  echo "$(basename "$0"): $*" >&2
  exit 2
}

bench_need() {  # bench_need TOOL...: every tool on PATH, or a clear message
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || bench_fail "missing: $tool (bash scripts/bootstrap)"
  done
}

bench_positive() {  # bench_positive NAME VALUE
  [[ "$2" =~ ^[1-9][0-9]*$ ]] || bench_fail "$1 must be a positive number, not '$2'"
}

# bench_setup KIND: `work` (removed at the end), `out_root` (where the programs write: /dev/shm
# unless OUT_DIR names another folder; on a disk, creating a file costs more the more files were
# deleted there lately, whichever program creates it), `pin_service` and `pin_client` (PIN=1:
# the service on cpu 1, every client on cpu 0, so no client gains by keeping a second core busy).
bench_setup() {
  bench_positive ROUNDS "$rounds"
  bench_need python3
  pin_service=() pin_client=()
  if [ "${PIN:-0}" = 1 ]; then
    bench_need taskset
    [ "$(nproc)" -ge 2 ] || bench_fail "PIN=1 needs two cpus"
    pin_service=(taskset -c 1) pin_client=(taskset -c 0)
  fi
  work="$(mktemp -d)"
  local default_out="$work"
  [ -d /dev/shm ] && [ -w /dev/shm ] && default_out=/dev/shm
  out_root="$(mktemp -d "${OUT_DIR:-$default_out}/$1.XXXXXX")"
  bench_sim=""
  trap 'bench_stop_service; rm -rf "$work" "$out_root"' EXIT
  : > "$work/results"
}

bench_stop_service() {
  if [ -n "${bench_sim:-}" ]; then
    kill "$bench_sim" 2>/dev/null || true
    wait "$bench_sim" 2>/dev/null || true
    bench_sim=""
  fi
}

# bench_service PROGRAM ARGS...: (re)starts the simulated service on a free port (pinned with
# PIN=1); sets `port` and exports http_proxy.
bench_service() {
  bench_stop_service
  rm -f "$work/port"
  "${pin_service[@]}" "$@" --port 0 > "$work/port" &
  bench_sim=$!
  local _
  for _ in $(seq 600); do [ -s "$work/port" ] && break; sleep 0.1; done
  port="$(head -1 "$work/port")"
  [ -n "$port" ] || bench_fail "tessaly-groupsim did not start"
  export http_proxy="http://127.0.0.1:$port"
}

# bench_home NAME: prints the environment of a tessaly home of its own (settings, registry store,
# cookies), for `read -ra`.
bench_home() {
  local h="$work/home-$1"
  mkdir -p "$h/home" "$h/data" "$h/config" "$h/run"
  chmod 700 "$h/run"
  echo "HOME=$h/home XDG_DATA_HOME=$h/data XDG_CONFIG_HOME=$h/config XDG_RUNTIME_DIR=$h/run"
}

# bench_login CLI ENV...: signs demo_member in with that tessaly-cli in that environment.
bench_login() {
  local cli="$1"
  shift
  echo tessaly-demo | env "$@" "$cli" login --user demo_member --password-stdin --refresh \
    >/dev/null 2>&1 || bench_fail "$cli login failed"
}

# bench_measure COMMAND...: runs the command (on cpu 0 with PIN=1), the password on its standard
# input, its output to $work/stdout and its errors to $work/stderr. Sets m_wall (seconds from just before the spawn to the end of
# wait4), m_cpu (user + system seconds of the process and all its threads), m_kb (peak memory)
# and m_rc (its exit status).
bench_measure() {
  m_rc=0
  echo tessaly-demo | python3 "$bench_lib/measure.py" "$work/measured" "${pin_client[@]}" "$@" \
    > "$work/stdout" 2> "$work/stderr" || m_rc=$?
  [ -s "$work/measured" ] || bench_fail "$1 could not be measured"
  read -r m_wall m_user m_sys m_kb < "$work/measured"
  m_cpu=$(awk -v u="$m_user" -v s="$m_sys" 'BEGIN { printf "%.6f", u + s }')
  rm -f "$work/measured"
}

# bench_record PART WHO ROUND COUNT BYTES: appends the last measurement to the results, as
# "part who round count bytes wall cpu peak-KB" (what stats.awk reads).
bench_record() {
  echo "$1 $2 $3 $4 $5 $m_wall $m_cpu $m_kb" >> "$work/results"
}

# bench_rounds FUNCTION PART PROGRAM...: every program runs `rounds` rounds, round r of every
# program back to back, the order rotated by one from round to round, so a slow spell of the
# machine falls on all of them alike. Calls FUNCTION PART PROGRAM ROUND.
bench_rounds() {
  local fn="$1" part="$2"
  shift 2
  local programs=("$@") count=$# round k
  for round in $(seq "$rounds"); do
    for k in $(seq 0 $((count - 1))); do
      "$fn" "$part" "${programs[$(((round - 1 + k) % count))]}" "$round"
    done
  done
}

# bench_report AWK-PROGRAM [awk -v assignments...]: the report, from the results, with the
# functions of stats.awk.
bench_report() {
  local program="$1"
  shift
  awk -v rounds="$rounds" "$@" "$(cat "$bench_lib/stats.awk")
$program" "$work/results"
}
