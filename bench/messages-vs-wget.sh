#!/usr/bin/env bash
# Message harvesting speed, like for like: tessaly-cli downloading a generated group of N
# messages (pacing 0), wget --recursive --no-parent mirroring the same group's message pages,
# and curl fetching the same pages by their numbers over one keep-alive connection, all through
# one simulated service in the same run; wget and curl use the cookie file of tessaly-cli's
# login. Every program saves every page into a folder of its own, fresh for each round.
#
# Every program runs the same number of rounds (bench/lib/harness.sh). Round r of every program
# runs back to back, the order rotating from one round to the next, so a slow spell of the
# machine falls on all of them alike. Each run is timed from just before its spawn to its end
# (bench/lib/measure.py), so no interpreter's start is counted. For each program the min, median
# and max over its rounds are printed of: pages per second, wall seconds, CPU time per page
# (user + system of the process and all its threads, from the kernel's accounting of the
# finished process, read with wait4) and peak memory; then the min, median and max of the
# per-round ratios tessaly / wget and tessaly / curl of pages per second and of CPU per page.
# Every program's page count is checked against the group's message count.
#
# Usage: bench/messages-vs-wget.sh [messages (default 5000)] [build folder (default build/default)]
# The build folder gives cli/tessaly-cli and groupsim/tessaly-groupsim (the service).
# Environment:
#   ROUNDS=3          rounds per program
#   PIN=1             the service on cpu 1, every client on cpu 0 (taskset): a client cannot
#                     gain by keeping a second core busy (default: unpinned)
#   PEER_BUILD=dir    also measures dir/cli/tessaly-cli the same way, against the same service,
#                     as "tessaly (peer build)", with the ratios tessaly / peer build
#   WARC=1            the web archive's cost instead: tessaly-cli with --no-warc, tessaly-cli
#                     with --warc (every exchange recorded into OUT/WARC/) and wget with its own
#                     --warc-file on the same pages (like with like: both record); ratios of the
#                     recording walk to the plain walk and to wget recording
#   OUT_DIR=dir       where the pages go (default: /dev/shm when it is there, else a temporary
#                     folder beside the others). On a disk file system the cost of creating a
#                     file depends on what was deleted there lately (ext4 looks for an inode that
#                     was not freed recently, and after a few rounds of thousands of deleted
#                     pages that search is most of the system time of every program): the
#                     figures then say more about the file system's history than about the
#                     programs. OUT_DIR=/tmp (say) measures the disk anyway.
here="$(cd "$(dirname "$0")/.." && pwd)"
messages="${1:-5000}"
build="${2:-$here/build/default}"
rounds="${ROUNDS:-3}"
peer="${PEER_BUILD:-}"
source "$here/bench/lib/harness.sh"
bench_positive messages "$messages"
for program in "$build/cli/tessaly-cli" "$build/groupsim/tessaly-groupsim" \
  ${peer:+"$peer/cli/tessaly-cli"}; do
  [ -x "$program" ] || bench_fail "missing: $program"
done
bench_need wget curl
bench_setup pages
bench_service "$build/groupsim/tessaly-groupsim" --messages "$messages"
group_url="http://groups.yahoo.com/group/BigGroup"

read -ra main_env <<< "$(bench_home main)"
bench_login "$build/cli/tessaly-cli" "${main_env[@]}"
cookies="$work/home-main/config/Tessaly2/cookies.txt"
if [ -n "$peer" ]; then
  read -ra peer_env <<< "$(bench_home peer)"
  bench_login "$peer/cli/tessaly-cli" "${peer_env[@]}"
fi

# The group's message numbers (ascending, with gaps), for curl's list of pages: from the
# service program's --list-messages, or, for a build without it, from another build's (the
# numbers depend only on the seed and the count), checked against the running service.
numbers="$work/numbers"
listed=0
for lister in "$build" ${peer:+"$peer"} "$here/build/default"; do
  if "$lister/groupsim/tessaly-groupsim" --messages "$messages" --list-messages > "$numbers" \
    2>/dev/null && [ "$(wc -l < "$numbers")" -eq "$messages" ]; then
    listed=1
    break
  fi
done
first="$(head -1 "$numbers" 2>/dev/null || true)"
last="$(tail -1 "$numbers" 2>/dev/null || true)"
if [ "$listed" != 1 ] || ! curl -s -x "$http_proxy" -b "$cookies" "$group_url/message/$last" |
  grep -q "Message $last of $last<"; then
  bench_fail "cannot list the group's message numbers (no tessaly-groupsim with --list-messages?)"
fi

warc="${WARC:-0}"
if [ "$warc" = 1 ]; then
  programs=(tessaly warc wgetwarc)
else
  programs=(tessaly ${peer:+peer} wget curl)
fi
label() {
  case "$1" in
    tessaly) echo "tessaly-cli" ;;
    warc) echo "tessaly-cli --warc" ;;
    wgetwarc) echo "wget --warc-file" ;;
    peer) echo "tessaly (peer build)" ;;
    *) echo "$1" ;;
  esac
}

# One round of one program into a folder of its own; every program's saved message pages are
# counted against the group's messages.
run_round() {
  local who="$2" round="$3" dir="$out_root/$2-$3" cmd pages
  case "$who" in
    tessaly)
      cmd=(env "${main_env[@]}" "$build/cli/tessaly-cli" download --password-stdin --out "$dir")
      # --no-warc only in the web archive's mode: a build without the switch runs the others.
      [ "$warc" = 1 ] && cmd+=(--no-warc)
      cmd+=(BigGroup) ;;
    warc)
      cmd=(env "${main_env[@]}" "$build/cli/tessaly-cli" download --password-stdin --out "$dir"
        --warc BigGroup) ;;
    wgetwarc)
      mkdir -p "$dir"
      cmd=(wget -q -e robots=off -e use_proxy=on -e "http_proxy=$http_proxy" --load-cookies
        "$cookies" --recursive --no-parent --level=inf -P "$dir" --warc-file="$dir/wget"
        "$group_url/message/$first") ;;
    peer)
      cmd=(env "${peer_env[@]}" "$peer/cli/tessaly-cli" download --password-stdin --out "$dir"
        BigGroup) ;;
    wget)
      cmd=(wget -q -e robots=off -e use_proxy=on -e "http_proxy=$http_proxy" --load-cookies
        "$cookies" --recursive --no-parent --level=inf -P "$dir" "$group_url/message/$first") ;;
    curl)
      mkdir -p "$dir"
      awk -v base="$group_url/message/" -v dir="$dir" \
        '{ printf "url = \"%s%s\"\noutput = \"%s/%s.html\"\n", base, $1, dir, $1 }' \
        "$numbers" > "$work/curl.config"
      cmd=(curl -s -x "$http_proxy" -b "$cookies" -K "$work/curl.config") ;;
  esac
  bench_measure "${cmd[@]}"
  case "$who" in
    tessaly | peer | warc) pages=$(find "$dir/Messages/BigGroup" -type f -name '*.html' 2>/dev/null | wc -l) ;;
    wget | wgetwarc) pages=$(find "$dir/groups.yahoo.com/group/BigGroup/message" -type f 2>/dev/null | wc -l) ;;
    curl) pages=$(find "$dir" -type f -name '*.html' | wc -l) ;;
  esac
  [ "$m_rc" = 0 ] || echo "warning: $(label "$who") exited with status $m_rc in round $round" >&2
  [ "$pages" -eq "$messages" ] || echo "warning: $(label "$who") saved $pages pages in round" \
    "$round; the group has $messages messages" >&2
  bench_record pages "$who" "$round" "$pages" 0
}

# Every round to folders of its own, removed only at the end (on a file system mounted with
# discard, deleting many files slows the writes that follow).
bench_rounds run_round pages "${programs[@]}"

order="$(for who in "${programs[@]}"; do label "$who"; done | paste -sd ,)"
bench_report '
function name(w) {
  return w == "tessaly" ? "tessaly-cli" : w == "peer" ? "tessaly (peer build)" : \
         w == "warc" ? "tessaly-cli --warc" : w == "wgetwarc" ? "wget --warc-file" : w
}
function key(l) {
  return l == "tessaly-cli" ? "tessaly" : l == "tessaly (peer build)" ? "peer" : \
         l == "tessaly-cli --warc" ? "warc" : l == "wget --warc-file" ? "wgetwarc" : l
}
function pair(a, c) {
  printf "%-48s %s\n", "pages/s, " name(a) " / " name(c), ratio("pages", a, c, "rate", "%10.2f")
  printf "%-48s %s\n", "CPU per page, " name(a) " / " name(c), ratio("pages", a, c, "cpuper", "%10.2f")
}
END {
  printf "BigGroup of %d messages (numbers %d to %d) through tessaly-groupsim of %s\n", msgs, first, last, build
  shown = order
  gsub(/,/, ", ", shown)
  printf "%d rounds; in each, every program once, back to back, in the order %s,\n", rounds, shown
  printf "rotated by one each round; each run timed from just before its spawn to its end\n"
  printf "%s\n", pinned == 1 ? "pinned: the service on cpu 1, every client on cpu 0" \
                             : "unpinned (PIN=1 puts the service on cpu 1 and every client on cpu 0)"
  printf "CPU = user + system time of the client (all its threads), per page saved, as the\n"
  printf "kernel accounts it for the finished process (wait4)\n\n"
  printf "%-22s %-14s %10s %10s %10s\n", "program", "figure", "min", "median", "max"
  count = split(order, list, ",")
  for (i = 1; i <= count; i++) {
    w = key(list[i])
    printf "%-22s %-14s %s\n", name(w), "pages saved", col("pages", w, "count", "%10d")
    printf "%-22s %-14s %s\n", "", "pages/s", col("pages", w, "rate", "%10.1f")
    printf "%-22s %-14s %s\n", "", "wall s", col("pages", w, "wall", "%10.3f")
    printf "%-22s %-14s %s\n", "", "CPU s", col("pages", w, "cpu", "%10.3f")
    printf "%-22s %-14s %s\n", "", "CPU us/page", col("pages", w, "cpuper", "%10.1f")
    printf "%-22s %-14s %s\n", "", "peak MB", col("pages", w, "mb", "%10.1f")
  }
  printf "\n%-48s %10s %10s %10s\n", "per-round ratio", "min", "median", "max"
  if (warcmode == 1) {
    pair("warc", "tessaly")
    pair("warc", "wgetwarc")
    exit
  }
  pair("tessaly", "curl")
  pair("tessaly", "wget")
  if (peer != "") {
    pair("peer", "curl")
    pair("peer", "wget")
    pair("tessaly", "peer")
  }
  printf "%-48s %s\n", "pages/s, curl / wget (for scale)", ratio("pages", "curl", "wget", "rate", "%10.2f")
  if (peer != "") printf "peer build: %s\n", peer
}' -v msgs="$messages" -v first="$first" -v last="$last" -v pinned="${PIN:-0}" -v build="$build" \
  -v peer="$peer" -v order="$order" -v warcmode="$warc"
