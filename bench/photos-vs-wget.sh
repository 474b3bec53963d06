#!/usr/bin/env bash
# Photos section download speed, like for like, from one simulated service in the same run:
# tessaly-cli downloading the Photos section of a generated group of PHOTOS pictures of SIZE
# bytes in albums of 100 (--threads 4, pacing 0; its time includes the sign-in, the album list
# pages, one view page per picture and the Photos index), against
#   replay  curl -Z --parallel-max 4 sending the very requests of a tessaly-cli run (the GET
#           requests of the service's request log of a run made before the rounds, with the
#           cookies of tessaly-cli's sign-in): the same requests at the same parallelism;
#   wget    wget -i fetching only the pictures, by their addresses, one after another.
# Pictures per second, requests, wall and CPU seconds (user + system of the process and all its
# threads, the kernel's accounting read with wait4), peak memory; min, median and max over the
# rounds (bench/lib/harness.sh: round r of every program back to back, the order rotating; each
# run timed from just before its spawn to its end); then the per-round ratios tessaly-cli / each
# peer. Every program's pictures are counted against PHOTOS (each at SIZE bytes), and every
# replayed answer against the size the log gives for it.
#
# Usage: bench/photos-vs-wget.sh [build folder (default build/default)]
# Environment: ROUNDS=3, PHOTOS=2000, SIZE=16384, PIN=1 (service on cpu 1, clients on cpu 0),
# OUT_DIR (default /dev/shm when it is there).
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/default}"
rounds="${ROUNDS:-3}" photos="${PHOTOS:-2000}" size="${SIZE:-16384}"
source "$here/bench/lib/harness.sh"
bench_positive PHOTOS "$photos"
bench_positive SIZE "$size"
for program in "$build/cli/tessaly-cli" "$build/groupsim/tessaly-groupsim"; do
  [ -x "$program" ] || bench_fail "missing: $program"
done
bench_need wget curl
bench_setup photos
service=("$build/groupsim/tessaly-groupsim" --bench-photos "$photos" --bench-photo-size "$size")
"${service[@]}" --list-bench-photos > "$work/list"
tessaly_cmd() {  # tessaly_cmd ENV-ARRAY OUT: sets `cmd` to the tessaly-cli download of the section
  local -n env_ref="$1"
  cmd=(env "${env_ref[@]}" "$build/cli/tessaly-cli" download --password-stdin --section photos
    --threads 4 --no-ignore-duplicates --out "$2" BenchPhotos)
}

# The requests of one tessaly-cli run, from a service of its own that logs them (the measured
# service keeps no log, so it does the same work for every program).
read -ra capture_env <<< "$(bench_home capture)"
bench_service "${service[@]}" --log "$work/requests.log"
bench_login "$build/cli/tessaly-cli" "${capture_env[@]}"
: > "$work/requests.log"
tessaly_cmd capture_env "$work/capture"
echo tessaly-demo | "${cmd[@]}" >/dev/null 2>&1 || bench_fail "the capture run failed"
rm -rf "$work/capture"
awk -F'\t' '$1 == "GET" { print "http://" $2 $3 "\t" $5 }' "$work/requests.log" > "$work/replay"
posts=$(awk -F'\t' '$1 != "GET"' "$work/requests.log" | wc -l)
requests=$(wc -l < "$work/replay")
[ "$requests" -gt "$photos" ] || bench_fail "the capture run made only $requests requests"

bench_service "${service[@]}"
read -ra tessaly_env <<< "$(bench_home main)"
bench_login "$build/cli/tessaly-cli" "${tessaly_env[@]}"
cookies="$work/home-main/config/Tessaly2/cookies.txt"

# One round of one program; records the pictures it saved at SIZE bytes and its requests.
run_round() {
  local who="$2" round="$3" dir="$out_root/$2-$3" cmd pictures sent
  mkdir -p "$dir"
  case "$who" in
    tessaly)
      tessaly_cmd tessaly_env "$dir"
      sent=$((requests + posts)) ;;
    replay)
      awk -F'\t' -v dir="$dir" '{ printf "url = \"%s\"\noutput = \"%s/%05d\"\n", $1, dir, NR }' \
        "$work/replay" > "$work/curl.config"
      cmd=(curl -s -Z --parallel-max 4 -x "$http_proxy" -b "$cookies" -K "$work/curl.config")
      sent=$requests ;;
    wget)
      cmd=(wget -q -e use_proxy=on -e "http_proxy=$http_proxy" -i "$work/list" -P "$dir")
      sent=$photos ;;
  esac
  bench_measure "${cmd[@]}"
  case "$who" in
    tessaly) pictures=$(find "$dir/Photos/BenchPhotos" -type f -name '*.jpg' -size "${size}c" \
      2>/dev/null | wc -l) ;;
    wget) pictures=$(find "$dir" -type f -size "${size}c" | wc -l) ;;
    replay)
      # Each answer at the size the log gives for its request; the pictures among them.
      local answered
      find "$dir" -type f -printf '%f %s\n' > "$work/sizes"
      read -r answered pictures < <(awk 'NR == FNR { size[$1] = $2; next }
        { split($0, f, "\t"); k = sprintf("%05d", FNR) }
        (k in size) && size[k] == f[2] { ok++; if (f[1] ~ /\/\.photos\//) pics++ }
        END { print ok + 0, pics + 0 }' "$work/sizes" "$work/replay")
      [ "$answered" -eq "$requests" ] ||
        echo "warning: replay: $answered of $requests answers as logged (round $round)" >&2 ;;
  esac
  [ "$m_rc" = 0 ] || echo "warning: $who exited with status $m_rc (round $round)" >&2
  [ "$pictures" -eq "$photos" ] ||
    echo "warning: $who saved $pictures of $photos pictures (round $round)" >&2
  bench_record photos "$who" "$round" "$pictures" "$sent"
  rm -rf "$dir"
}
bench_rounds run_round photos tessaly replay wget

bench_report '
function show(w) {
  printf "  %-8s pictures/s %s  requests %6d  wall s %s  cpu s %s  peak MB %s\n", w,
    col("photos", w, "rate", "%8.1f"), value("photos", w, 1, "bytes"), col("photos", w, "wall", "%6.2f"),
    col("photos", w, "cpu", "%6.2f"), col("photos", w, "mb", "%6.1f")
}
function pair(c) {
  printf "  tessaly / %-7s pictures/s %s   cpu %s\n", c, ratio("photos", "tessaly", c, "rate", "%6.2f"),
    ratio("photos", "tessaly", c, "cpu", "%6.2f")
}
END {
  printf "Photos section, %d pictures of %d bytes in albums of 100, %d rounds per program, min median max%s\n",
    photos, size, rounds, pinned == 1 ? " (service on cpu 1, clients on cpu 0)" : ""
  printf "replay: the %d GET requests of a tessaly-cli run (%d other requests, its sign-in, not replayed), 4 at a time\n", requests, posts
  show("tessaly"); show("replay"); show("wget")
  pair("replay"); pair("wget")
}' -v photos="$photos" -v size="$size" -v pinned="${PIN:-0}" -v requests="$requests" -v posts="$posts"
