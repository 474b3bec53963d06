# The figures of the benchmark scripts. mmm: the values list[1..k] as "min median max".
function sortn(a, k,   i, j, v) {
  for (i = 2; i <= k; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
}
function mmm(list, k, fmt,   i, c, med) {
  for (i = 1; i <= k; i++) c[i] = list[i]
  sortn(c, k)
  med = k % 2 ? c[(k + 1) / 2] : (c[k / 2] + c[k / 2 + 1]) / 2
  return sprintf(fmt " " fmt " " fmt, c[1], med, c[k])
}
function per(x, y) { return y > 0 ? x / y : 0 }

# The records bench_record of harness.sh writes: "part who round count bytes wall cpu peak-KB".
NF == 8 { k_ = $1 SUBSEP $2 SUBSEP $3; rCount[k_] = $4; rBytes[k_] = $5; rWall[k_] = $6; rCpu[k_] = $7; rKb[k_] = $8 }

# One figure of one round: count, bytes, rate (count per wall second), mbps (MB per wall
# second), wall, cpu (seconds), cpuper (CPU microseconds per counted item), mb (peak memory).
function value(p, w, r, what,   k) {
  k = p SUBSEP w SUBSEP r
  if (what == "count") return rCount[k]
  if (what == "bytes") return rBytes[k]
  if (what == "rate") return per(rCount[k], rWall[k])
  if (what == "mbps") return per(rBytes[k] / 1048576, rWall[k])
  if (what == "wall") return rWall[k]
  if (what == "cpu") return rCpu[k]
  if (what == "cpuper") return per(rCpu[k] * 1e6, rCount[k])
  if (what == "mb") return rKb[k] / 1024
  return 0
}
# "min median max" of a figure over the rounds.
function col(p, w, what, fmt,   r, v) {
  for (r = 1; r <= rounds; r++) v[r] = value(p, w, r, what)
  return mmm(v, rounds, fmt)
}
# "min median max" of the per-round ratios a / c of a figure.
function ratio(p, a, c, what, fmt,   r, v) {
  for (r = 1; r <= rounds; r++) v[r] = per(value(p, a, r, what), value(p, c, r, what))
  return mmm(v, rounds, fmt)
}
