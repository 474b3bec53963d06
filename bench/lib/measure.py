# Runs a command and writes "wall-seconds user-seconds system-seconds peak-KB" of it to a file.
# The wall clock starts just before the spawn and stops when wait4 returns, so this
# interpreter's own start is outside it; CPU time and peak memory are the kernel's accounting
# of the finished process and all its threads (wait4), to the microsecond.
# Usage: python3 measure.py OUT COMMAND [ARGS...]; exits with the command's status.
import os, shutil, sys, time
out, cmd = sys.argv[1], sys.argv[2:]
path = shutil.which(cmd[0])
if path is None:
    sys.exit(f"measure.py: {cmd[0]}: command not found")
env = dict(os.environ)
t0 = time.monotonic()
pid = os.posix_spawn(path, cmd, env)
_, status, usage = os.wait4(pid, 0)
wall = time.monotonic() - t0
with open(out, "w") as f:
    f.write(f"{wall:.6f} {usage.ru_utime:.6f} {usage.ru_stime:.6f} {usage.ru_maxrss}\n")
sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)
