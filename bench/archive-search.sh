#!/usr/bin/env bash
# The archive's search in headless Chromium over a group of N generated messages (the pages
# bench/ArchivePages.cpp writes, as bench/archive-vs-walk.sh uses): the site is built once, then
# the search page runs one-word searches one after another, each from nothing loaded (its
# "#bench=" address), and prints the milliseconds from the query to the results shown, with
# their excerpts (min, median, max; target under 100 ms). Also the size of the whole site against
# the saved pages it was made from (apparent bytes; target under 1.5).
#
# Usage: bench/archive-search.sh [N (default 100000)] [build folder (default build/default)]
# Environment: SEARCHES=9 (the number of searches), OUT_DIR (default /dev/shm when there).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
n="${1:-100000}"
build="${2:-$here/build/default}"
searches="${SEARCHES:-9}"
cli="$build/cli/tessaly-cli"
for program in "$cli" "$build/bench/archive_bench_pages" /usr/bin/chromium; do
  [ -x "$program" ] || { echo "missing: $program" >&2; exit 1; }
done
root="${OUT_DIR:-$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )}"
work="$(mktemp -d "$root/tessaly-search-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/out/Messages/BigGroup"
"$build/bench/archive_bench_pages" "$work/out/Messages/BigGroup" 1 "$n"
"$cli" archive build "$work/out" > /dev/null
saved=$(du -sb "$work/out/Messages" | cut -f1)
site=$(du -sb "$work/out/Archive" | cut -f1)

# Words of different shards, from the text of a message in the middle of the group.
chunk="$work/out/Archive/search/BigGroup/t/$(( n / 200 )).js"
words=$(python3 - "$chunk" "$searches" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
seen, out = set(), []
for w in re.findall(r"[a-z]{4,}", text.lower()):
    if w not in seen and w not in ("chunk", "html", "biggroup"):
        seen.add(w); out.append(w)
print(",".join(out[:int(sys.argv[2])]))
PY
)
dom=$(timeout 120 chromium --headless --no-sandbox --disable-gpu --user-data-dir="$work/chromium" \
  --timeout=30000 --dump-dom "file://$work/out/Archive/search.html#bench=$words" 2>/dev/null)
times=$(grep -o 'times [0-9. ]*' <<< "$dom" | cut -d' ' -f2-)
[ -n "$times" ] || { echo "the search page gave no times" >&2; exit 1; }
printf 'Search of %d messages in headless Chromium, one word at a time (%s):\n' "$n" "$words"
tr ' ' '\n' <<< "$times" | sort -n | awk '{ t[NR] = $1 } END {
  printf "  %d searches: min %.1f ms, median %.1f ms, max %.1f ms (target: under 100 ms)\n",
    NR, t[1], (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2), t[NR] }'
awk -v s="$site" -v p="$saved" 'BEGIN {
  printf "  site %.1f MB against saved pages %.1f MB: %.2f times (target: under 1.5)\n",
    s / 1048576, p / 1048576, s / p }'
