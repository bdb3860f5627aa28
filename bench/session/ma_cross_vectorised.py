#!/usr/bin/env python3
"""A vectorised numpy/pandas MA-cross backtest, for comparison with the sweep.

The same work as BM_SweepMaCross in sweep_bench.cpp: 20 parameter sets
(FAST=3:12:3, SLOW=20:60:10) over 10 random starts of 1,000 one-minute bars,
traded by the rules of signal trading: at a bar's close, B = CROSS(MA fast,
MA slow) closes a short and opens one lot long, S = CROSS(MA slow, MA fast)
closes a long and opens one lot short; fees by turnover (0.0006 per side,
multiplier 10), the account marked at every close. It is the quick way such a
backtest is usually written, not the replay itself: no margin calls, no CW, no
ZS/ZY, and the first bar of a run is shown whole.

Reads mindata/SWA.txt of the benchmark home the C++ benchmark writes
($TMPDIR/corvane-sweep-bench), or makes the same kind of random walk when that
file is missing. Prints the bar-steps per second. Skips (exit code 0) when
numpy or pandas is not installed.
"""
import os
import sys
import tempfile
import time

try:
    import numpy as np
    import pandas as pd
except ImportError as missing:
    # The Debian packages belong to the system interpreter, which another python3
    # on the PATH (a virtual environment, pyenv) does not see.
    system = "/usr/bin/python3"
    if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system) \
            and not os.environ.get("CORVANE_NO_REEXEC"):
        os.environ["CORVANE_NO_REEXEC"] = "1"
        os.execv(system, [system] + sys.argv)
    print(f"skipped: {missing.name} is not installed (Debian: python3-numpy python3-pandas)")
    sys.exit(0)

FASTS = range(3, 13, 3)
SLOWS = range(20, 61, 10)
STARTS, BARS, SEED = 10, 1000, 5
MULTIPLIER, FEE = 10.0, 0.0006


def closes():
    path = os.path.join(tempfile.gettempdir(), "corvane-sweep-bench", "mindata", "SWA.txt")
    if os.path.exists(path):
        frame = pd.read_csv(path, header=None, usecols=[5], names=["close"])
        return frame["close"].to_numpy(dtype=np.float64)
    rng = np.random.default_rng(SEED)
    return np.maximum(100.0, np.round(3000 + np.cumsum(rng.normal(0, 1.5, 50000))))


def backtest(windows, fast, slow):
    """windows: (BARS + 1) x STARTS closes. Returns the final equity change per start."""
    frame = pd.DataFrame(windows)
    mf = frame.rolling(fast).mean().to_numpy()
    ms = frame.rolling(slow).mean().to_numpy()
    above = mf > ms
    valid = ~(np.isnan(mf) | np.isnan(ms))
    prev_valid = np.vstack([np.zeros((1, windows.shape[1]), bool), valid[:-1]])
    prev_above = np.vstack([np.zeros((1, windows.shape[1]), bool), above[:-1]])
    buy = valid & prev_valid & above & ~prev_above
    sell = valid & prev_valid & ~above & prev_above & (mf < ms)
    signal = np.where(buy, 1.0, np.where(sell, -1.0, np.nan))
    position = pd.DataFrame(signal).ffill().fillna(0.0).to_numpy()
    held = np.vstack([np.zeros((1, windows.shape[1])), position[:-1]])
    moves = np.diff(windows, axis=0, prepend=windows[:1])
    traded = np.abs(position - held)
    pnl = held * moves * MULTIPLIER - traded * windows * MULTIPLIER * FEE
    return pnl.sum(axis=0)


def main():
    data = closes()
    rng = np.random.default_rng(SEED)
    rows = rng.integers(0, len(data) - BARS - 1, STARTS)
    windows = np.stack([data[r:r + BARS + 1] for r in rows], axis=1)
    sets = [(f, s) for f in FASTS for s in SLOWS]
    rounds, began = 0, time.perf_counter()
    while True:
        for fast, slow in sets:
            backtest(windows, fast, slow)
        rounds += 1
        if time.perf_counter() - began > 2.0:
            break
    seconds = time.perf_counter() - began
    steps = rounds * len(sets) * STARTS * BARS
    print(f"numpy/pandas MA cross: {len(sets)} sets x {STARTS} starts x {BARS} bars, "
          f"{steps / seconds / 1e6:.2f}M bar-steps/s ({seconds / rounds * 1000:.1f} ms a sweep)")


if __name__ == "__main__":
    main()
