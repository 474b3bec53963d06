#!/usr/bin/env bash
# Pages per second from the simulated service and from nginx serving a static file of the same
# page, both measured with wrk over keep-alive connections in the same run. Every server runs
# the same number of rounds (bench/lib/harness.sh): round r of both back to back, the order
# rotating from round to round, so a slow spell of the machine falls on both alike. For each:
# min, median and max over the rounds of pages per second, and the server's CPU seconds (user +
# system of all its processes and threads, from /proc) per thousand pages; then the per-round
# ratios groupsim / nginx.
# Usage: bench/groupsim-vs-nginx.sh [path to tessaly-groupsim] [seconds] [connections]
# Environment: ROUNDS=3; PIN=1 puts both servers on cpu 1 and wrk on cpu 0.
here="$(cd "$(dirname "$0")/.." && pwd)"
groupsim="${1:-$here/build/default/groupsim/tessaly-groupsim}"
seconds="${2:-5}"
connections="${3:-1}"
rounds="${ROUNDS:-3}"
source "$here/bench/lib/harness.sh"
bench_positive seconds "$seconds"
bench_positive connections "$connections"
[ -x "$groupsim" ] || bench_fail "missing: $groupsim"
bench_need wrk curl
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
[ -x "$nginx_bin" ] || bench_fail "missing: nginx (bash scripts/bootstrap)"
bench_setup serve
stop_nginx() { [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true; }
trap 'stop_nginx; bench_stop_service; rm -rf "$work" "$out_root"' EXIT

bench_service "$groupsim"

# Sign in once through the form and keep the session cookie.
proxy="$http_proxy"
page="$(curl -s -x "$proxy" -c "$work/jar" http://login.yahoo.com/)"
field() { echo "$page" | grep -o "name=\"$1\" value=\"[^\"]*" | sed 's/.*value="//'; }
curl -s -x "$proxy" -c "$work/jar" -b "$work/jar" -o /dev/null \
  --data-urlencode ".tries=1" --data-urlencode ".src=ygrp" --data-urlencode ".intl=us" \
  --data-urlencode ".done=http://groups.yahoo.com/mygroups" --data-urlencode ".u=$(field .u)" \
  --data-urlencode ".challenge=$(field .challenge)" --data-urlencode "login=demo_member" \
  --data-urlencode "passwd=tessaly-demo" --data-urlencode ".save=Sign In" "http://login.yahoo.com/config/login?"
cookie="Y=$(awk '$6 == "Y" { print $7 }' "$work/jar")"
path=/group/DemoGroup/message/3
curl -s -x "$proxy" -H "Cookie: $cookie" "http://groups.yahoo.com$path" > "$work/page.html"
size=$(stat -c %s "$work/page.html")
grep -q "Message 3 of" "$work/page.html" || bench_fail "could not fetch the message page"

# nginx with the same page as a static file.
mkdir -p "$work/www/group/DemoGroup/message" "$work/tmp"
cp "$work/page.html" "$work/www/group/DemoGroup/message/3"
# Run as root, nginx's worker reads the files as nobody: the page and the folders to it readable.
chmod -R a+rX "$work/www"
chmod a+x "$work"
nginx_port=$((port + 1))
cat > "$work/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
  default_type text/html;
  keepalive_requests 1000000;
  server { listen 127.0.0.1:$nginx_port; root $work/www; }
}
CONF
"${pin_service[@]}" "$nginx_bin" -c "$work/nginx.conf" -p "$work"
for _ in $(seq 50); do [ -s "$work/nginx.pid" ] && break; sleep 0.1; done
[ -s "$work/nginx.pid" ] || bench_fail "nginx did not start (see $work/error.log)"
curl -s --noproxy "*" "http://127.0.0.1:$nginx_port$path" | cmp -s - "$work/page.html" ||
  bench_fail "nginx does not serve the page"

# CPU seconds so far of a process and its children's processes (nginx's worker).
server_cpu() {
  local pids=("$1") p
  mapfile -t -O 1 pids < <(pgrep -P "$1" || true)
  for p in "${pids[@]}"; do cat "/proc/$p/stat" 2>/dev/null; done |
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); s += $12 + $13 } END { printf "%.6f", s / hz }'
}

# One round of wrk against one server; records the pages served, wrk's seconds and the server's
# CPU seconds in the round.
run_round() {
  local who="$2" round="$3" pid cpu0 target
  if [ "$who" = groupsim ]; then
    pid=$bench_sim
    target=(-H "Host: groups.yahoo.com" -H "Cookie: $cookie" "http://127.0.0.1:$port$path")
  else
    pid=$(cat "$work/nginx.pid")
    target=("http://127.0.0.1:$nginx_port$path")
  fi
  cpu0=$(server_cpu "$pid")
  bench_measure wrk -t1 -c"$connections" -d"${seconds}s" "${target[@]}"
  m_cpu=$(awk -v a="$cpu0" -v b="$(server_cpu "$pid")" 'BEGIN { printf "%.6f", b - a }')
  [ "$m_rc" = 0 ] || bench_fail "wrk failed against $who (round $round): $(cat "$work/stderr")"
  ! grep -q "Non-2xx" "$work/stdout" || bench_fail "$who answered errors: $(cat "$work/stdout")"
  # "N requests in 5.00s, M MB read": the pages and wrk's own seconds.
  read -r pages m_wall < <(awk '/ requests in / { t = $4; sub(/s,$/, "", t); print $1, t }' \
    "$work/stdout")
  [ "${pages:-0}" -gt 0 ] || bench_fail "no pages from $who (round $round)"
  bench_record serve "$who" "$round" "$pages" "$size"
}
bench_rounds run_round serve groupsim nginx

bench_report '
function show(w, name) {
  printf "  %-18s pages/s %s   server CPU ms per 1000 pages %s\n", name, col("serve", w, "rate", "%9.0f"),
    col("serve", w, "cpuper", "%7.1f")
}
END {
  printf "page: %s, %d bytes; wrk, %d keep-alive connection(s), %d s a round, %d rounds, min median max%s\n",
    path, size, conns, secs, rounds, pinned == 1 ? " (servers on cpu 1, wrk on cpu 0)" : ""
  show("groupsim", "tessaly-groupsim")
  show("nginx", "nginx (static)")
  printf "  groupsim / nginx   pages/s %s (target >= 0.80)   CPU per page %s\n",
    ratio("serve", "groupsim", "nginx", "rate", "%9.2f"), ratio("serve", "groupsim", "nginx", "cpuper", "%7.2f")
}' -v path="$path" -v size="$size" -v conns="$connections" -v secs="$seconds" -v pinned="${PIN:-0}"
