#!/usr/bin/python3
"""Reference figure for the TDX conversion benchmark: a straightforward Python converter.

Usage: bench/market/tdx_struct_convert.py TDX_DIR OUT_DIR
Converts every TDX_DIR/vipdoc/ds/minline/*.lc1 into OUT_DIR/CODE.txt with the same
line format as the system's import, and prints the time taken. The 200 x 50,000-record
installation is the one market_bench writes when run with CORVANE_BENCH_DIR=DIR
(DIR/tdx200x50000).
"""
import os
import struct
import sys
import time

RECORD = struct.Struct("<HHffffii4x")


def code_of(name):
    parts = [p.strip() for p in name.replace(",", "#").replace(".", "#").replace(":", "#")
             .replace(";", "#").split("#") if p.strip()]
    if len(parts) > 2:
        return parts[1]
    return parts[0] if len(parts) == 2 else ""


def convert(src, out_dir):
    with open(src, "rb") as f:
        data = f.read()
    lines = []
    for off in range(0, len(data) - len(data) % 32, 32):
        d, m, o, h, l, c, q1, q2 = RECORD.unpack_from(data, off)
        year, month, day = d // 2048 + 2004, (d % 2048) // 100, (d % 2048) % 100
        lines.append("%04d%02d%02d,%02d%02d,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f\r\n"
                     % (year, month, day, m // 60, m % 60, o, h, l, c, q1, q2))
    with open(os.path.join(out_dir, code_of(os.path.basename(src)) + ".txt"), "w", newline="") as f:
        f.write("".join(lines))


def main():
    tdx, out_dir = sys.argv[1], sys.argv[2]
    src_dir = os.path.join(tdx, "vipdoc", "ds", "minline")
    os.makedirs(out_dir, exist_ok=True)
    files = sorted(n for n in os.listdir(src_dir) if n.lower().endswith(".lc1"))
    start = time.perf_counter()
    for name in files:
        convert(os.path.join(src_dir, name), out_dir)
    elapsed = time.perf_counter() - start
    print(f"python struct converter: {len(files)} files in {elapsed:.1f} s")


if __name__ == "__main__":
    main()
