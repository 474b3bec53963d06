#!/usr/bin/env bash
# The fixed cost of starting the command-line program: `tessaly-cli --version` against
# `curl --version`, which loads the same HTTP library and does as little.
#
# Paired rounds: each round runs both programs back to back, the order alternating from round to
# round, so a slow spell of the machine falls on both alike. For each program: min, median and
# max over the rounds of the CPU time (user + system, the kernel's accounting read with wait4)
# and of the wall time, in milliseconds; then the same of the per-round ratios
# tessaly-cli / curl. Output goes to /dev/null; both programs must exit with status 0.
#
# Usage: bench/start-vs-curl.sh [build folder (default build/default)]
# Environment:
#   ROUNDS=101   rounds (an odd number gives a true median)
#   PIN=1        both programs on cpu 0 (taskset)
set -euo pipefail
export LC_ALL=C
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/default}"
rounds="${ROUNDS:-101}"
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "ROUNDS must be a positive number" >&2; exit 2; }
cli="$build/cli/tessaly-cli"
[ -x "$cli" ] || { echo "missing: $cli" >&2; exit 2; }
command -v curl >/dev/null || { echo "missing: curl (bash scripts/bootstrap)" >&2; exit 2; }
pin=()
[ "${PIN:-0}" = 1 ] && pin=(taskset -c 0)

# A home of its own, so the program reads no settings of the user's.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/home" "$home/data" "$home/config" "$home/run"

HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_RUNTIME_DIR="$home/run" python3 - "$rounds" "${pin[@]}" -- "$cli" <<'EOF'
import os, shutil, statistics, sys, time

rounds = int(sys.argv[1])
sep = sys.argv.index("--")
pin, cli = sys.argv[2:sep], sys.argv[sep + 1]
programs = {"tessaly-cli": pin + [cli, "--version"],
            "curl": pin + [shutil.which("curl"), "--version"]}
devnull = os.open(os.devnull, os.O_WRONLY)

def run(argv):
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 1)]
    t0 = time.perf_counter()
    pid = os.posix_spawn(shutil.which(argv[0]), argv, dict(os.environ), file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed")
    return (usage.ru_utime + usage.ru_stime) * 1000, wall * 1000

for argv in programs.values():  # warm the page cache
    run(argv)
cpu = {name: [] for name in programs}
wall = {name: [] for name in programs}
names = list(programs)
for r in range(rounds):
    for name in (names if r % 2 == 0 else names[::-1]):
        c, w = run(programs[name])
        cpu[name].append(c)
        wall[name].append(w)

def mmm(values):
    return f"{min(values):7.2f} {statistics.median(values):7.2f} {max(values):7.2f}"

print(f"start cost, {rounds} paired rounds, ms (min median max); {os.cpu_count()} cpus, "
      f"load {os.getloadavg()[0]:.2f}")
for name in names:
    print(f"  {name:12} cpu {mmm(cpu[name])}   wall {mmm(wall[name])}")
ratio_cpu = [a / b for a, b in zip(cpu["tessaly-cli"], cpu["curl"]) if b > 0]
ratio_wall = [a / b for a, b in zip(wall["tessaly-cli"], wall["curl"]) if b > 0]
print(f"  {'ratio':12} cpu {mmm(ratio_cpu)}   wall {mmm(ratio_wall)}")
EOF
