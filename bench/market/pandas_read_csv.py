#!/usr/bin/python3
"""Reference figure for the minute-file load benchmark: pandas.read_csv of the same file.

Usage: bench/market/pandas_read_csv.py FILE [ROUNDS]
FILE is the 1,000,000-line file market_bench writes when run with
CORVANE_BENCH_DIR=DIR (DIR/minute1000000.txt). Prints the best and median times.
"""
import statistics
import sys
import time

import pandas as pd


def main():
    path = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    names = ["date", "time", "open", "high", "low", "close", "q1", "q2"]
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        frame = pd.read_csv(path, header=None, names=names)
        times.append(time.perf_counter() - start)
    print(f"pandas {pd.__version__} read_csv {len(frame)} rows: "
          f"best {min(times) * 1000:.0f} ms, median {statistics.median(times) * 1000:.0f} ms")


if __name__ == "__main__":
    main()
