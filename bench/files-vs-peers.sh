#!/usr/bin/env bash
# Files section download speed, like for like, from the simulated service in the same run.
#
# Many small files: tessaly-cli downloading the Files section of a generated group of N files of
# SIZE bytes in one folder (--threads 4, pacing 0; its time includes the sign-in, the group's
# pages and the Files index), against wget -i (one file after another), aria2c -j4 -i and
# curl -Z --parallel-max 4 fetching the same file addresses; once for each N in FILES (the
# larger group shows the programs where their start no longer weighs).
# One big file: tessaly-cli downloading a group whose only file has BIG bytes, against curl -o.
#
# Every saved file is checked byte for byte: its SHA-256 against the one bench_file_digests makes
# from the service's own content; only files that match count. Every program runs the same number
# of rounds (bench/lib/harness.sh): round r of every program back to back, the order rotating
# from round to round, so a slow spell of the machine falls on all alike; each run timed from
# just before its spawn to its end. For each program: min, median and max over the rounds of
# files (or MB) per second, wall seconds, CPU seconds (user + system of the process and all its
# threads, the kernel's accounting read with wait4) and peak memory; then min, median and max of
# the per-round ratios tessaly-cli / each peer, of speed and of CPU seconds.
#
# Usage: bench/files-vs-peers.sh [build folder (default build/default)]
# Environment:
#   ROUNDS=3          rounds per program
#   FILES="2000 20000" SIZE=16384 BIG=1073741824   the groups (BIG=0 skips the big file)
#   PIN=1             the service on cpu 1, every client on cpu 0 (taskset): no client can gain by
#                     keeping a second core busy
#   OUT_DIR=dir       where the files go (default /dev/shm when it is there): on a disk the cost
#                     of creating files depends on what was deleted there lately
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/default}"
rounds="${ROUNDS:-3}" counts="${FILES:-2000 20000}" size="${SIZE:-16384}" big="${BIG:-1073741824}"
source "$here/bench/lib/harness.sh"
for v in $counts; do bench_positive FILES "$v"; done
[ -n "$counts" ] || bench_fail "FILES must name at least one count"
bench_positive SIZE "$size"
[[ "$big" =~ ^[0-9]+$ ]] || bench_fail "BIG must be a number"
for program in "$build/cli/tessaly-cli" "$build/groupsim/tessaly-groupsim" \
  "$build/bench/bench_file_digests"; do
  [ -x "$program" ] || bench_fail "missing: $program"
done
bench_need wget aria2c curl sha256sum
bench_setup files
read -ra tessaly_env <<< "$(bench_home main)"

# curl's list: one output file per address.
curl_config() {  # curl_config LIST DIR
  awk -v dir="$2" '{ n = split($0, p, "/"); printf "url = \"%s\"\noutput = \"%s/%s\"\n", $0, dir, p[n] }' "$1"
}

# One round of one program; records the files whose bytes match the service's and their bytes.
run_round() {
  local part="$1" who="$2" round="$3" dir="$out_root/$1-$2-$3" cmd group saved expected ok bytes
  mkdir -p "$dir"
  if [ "$part" = big ]; then group=BenchBig; else group=BenchFiles; fi
  case "$who" in
    tessaly)
      cmd=(env "${tessaly_env[@]}" "$build/cli/tessaly-cli" download --password-stdin --section
        files --threads 4 --no-ignore-duplicates --out "$dir" "$group") ;;
    wget)
      cmd=(wget -q -e use_proxy=on -e "http_proxy=$http_proxy" -i "$work/list" -P "$dir") ;;
    aria2c)
      cmd=(aria2c -q -j4 -x1 --all-proxy="$http_proxy" --auto-file-renaming=false
        --allow-overwrite=true -i "$work/list" -d "$dir") ;;
    curl)
      curl_config "$work/list" "$dir" > "$work/curl.config"
      if [ "$part" = big ]; then
        cmd=(curl -s -x "$http_proxy" -K "$work/curl.config")
      else
        cmd=(curl -s -Z --parallel-max 4 -x "$http_proxy" -K "$work/curl.config")
      fi ;;
  esac
  bench_measure "${cmd[@]}"
  saved="$dir"
  [ "$who" = tessaly ] && saved="$dir/Files/$group"
  expected=$(wc -l < "$work/sums")
  { (cd "$saved" && sha256sum -c "$work/sums") 2>/dev/null || true; } | sed -n 's/: OK$//p' \
    > "$work/right"
  ok=$(wc -l < "$work/right")
  bytes=$( (cd "$saved" 2>/dev/null && tr '\n' '\0' < "$work/right" | xargs -0r stat -c %s) |
    awk '{ s += $1 } END { print s + 0 }')
  [ "$m_rc" = 0 ] || echo "warning: $who exited with status $m_rc ($part, round $round)" >&2
  [ "$ok" -eq "$expected" ] ||
    echo "warning: $who saved $ok of $expected files whole and right ($part, round $round)" >&2
  bench_record "$part" "$who" "$round" "$ok" "$bytes"
  # Every round's files go at once: rounds of 20,000 files, or of a big file, would fill a
  # memory file system.
  rm -rf "$dir"
}

# part: "many-N" for each N of FILES, then "big"; each from a service of its own.
parts=()
for n in $counts; do
  bench_service "$build/groupsim/tessaly-groupsim" --bench-files "$n" --bench-file-size "$size"
  "$build/groupsim/tessaly-groupsim" --bench-files "$n" --bench-file-size "$size" \
    --list-bench-files > "$work/list"
  "$build/bench/bench_file_digests" "$n" "$size" 0 > "$work/sums"
  [ "$(wc -l < "$work/list")" -eq "$n" ] && [ "$(wc -l < "$work/sums")" -eq "$n" ] ||
    bench_fail "the service does not list $n files"
  bench_login "$build/cli/tessaly-cli" "${tessaly_env[@]}"
  bench_rounds run_round "many-$n" tessaly wget aria2c curl
  parts+=("many-$n")
done
if [ "$big" -gt 0 ]; then
  bench_service "$build/groupsim/tessaly-groupsim" --bench-big-file "$big"
  "$build/groupsim/tessaly-groupsim" --bench-big-file "$big" --list-bench-files > "$work/list"
  "$build/bench/bench_file_digests" 0 "$size" "$big" > "$work/sums"
  bench_login "$build/cli/tessaly-cli" "${tessaly_env[@]}"
  bench_rounds run_round big tessaly curl
  parts+=(big)
fi

bench_report '
function show(p, w,   unit) {
  unit = p == "big" ? "MB/s   " : "files/s"
  printf "  %-8s %s %s  wall s %s  cpu s %s  peak MB %s\n", w, unit,
    col(p, w, p == "big" ? "mbps" : "rate", "%8.1f"), col(p, w, "wall", "%6.2f"), col(p, w, "cpu", "%6.2f"), col(p, w, "mb", "%6.1f")
}
function pair(p, c) {
  printf "  tessaly / %-7s speed %s   cpu %s\n", c, ratio(p, "tessaly", c, p == "big" ? "mbps" : "rate", "%6.2f"),
    ratio(p, "tessaly", c, "cpu", "%6.2f")
}
END {
  printf "Files section, %d rounds per program, min median max%s\n", rounds, pinned == 1 ? " (service on cpu 1, clients on cpu 0)" : ""
  printf "every file counted only when its SHA-256 matches the service'"'"'s\n"
  k = split(parts, list, " ")
  for (i = 1; i <= k; i++) {
    p = list[i]
    if (p == "big") {
      printf "\none file of %d bytes\n", big
      show(p, "tessaly"); show(p, "curl")
      pair(p, "curl")
      continue
    }
    split(p, m, "-")
    printf "\n%d files of %d bytes in one folder, 4 at a time (wget: one at a time)\n", m[2], size
    show(p, "tessaly"); show(p, "wget"); show(p, "aria2c"); show(p, "curl")
    pair(p, "curl"); pair(p, "aria2c"); pair(p, "wget")
  }
}' -v size="$size" -v big="$big" -v pinned="${PIN:-0}" -v parts="${parts[*]}"
