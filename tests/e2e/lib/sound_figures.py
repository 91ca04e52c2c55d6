"""Reads a recording (raw signed 16-bit little-endian mono samples) and
prints when sound began and ended and its peak, in seconds of wall-clock time.
The recording's last sample is taken to have been recorded at <anchor>.
Prints "silent" for a recording with no sample other than zero, else
"peak=<n> began=<time> ended=<time>".
Usage: sound_figures.py <file> <rate> <anchor time> <bytes at anchor>"""
import array
import sys

path, rate, anchor, size = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
with open(path, "rb") as f:
    data = f.read(size)
samples = array.array("h")
samples.frombytes(data[: len(data) // 2 * 2])
if sys.byteorder != "little":
    samples.byteswap()
loud = [i for i, s in enumerate(samples) if s != 0]
if not loud:
    print("silent")
else:
    start = anchor - len(samples) / rate
    print("peak=%d began=%.3f ended=%.3f" % (max(abs(samples[i]) for i in loud),
                                              start + loud[0] / rate, start + (loud[-1] + 1) / rate))
