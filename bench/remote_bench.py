#!/usr/bin/env python3
"""Times "quorvane.exe /i region" from outside: from the command's start to the first change of
a screen pixel (the overlay's veil), with the program already running.

  remote_bench.py RUNS X Y [--reset SHELL] COMMAND...

Each run reads the pixel, starts COMMAND, polls the pixel until it changes (at most 10 s),
then ends the selection with Escape and waits for the pixel to come back; then SHELL, when
given, puts the program back as the next run expects it (a cancelled selection shows the main
window). Prints each time and the median; every run counts, the first included.
"""
import statistics
import subprocess
import sys
import time

sys.path.insert(0, sys.path[0] + "/../tests/e2e")
from xscreen import Screen  # noqa: E402


def main():
    runs, px, py = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    command = sys.argv[4:]
    reset = None
    if command[:1] == ["--reset"]:
        reset, command = command[1], command[2:]
    screen = Screen()
    times = []
    for run in range(runs):
        before = screen.pixel(px, py)
        start = time.monotonic()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        changed = None
        while time.monotonic() - start < 10:
            if screen.pixel(px, py) != before:
                changed = time.monotonic()
                break
        process.wait()
        if changed is None:
            print(f"run {run + 1}: no change within 10 s")
            continue
        times.append((changed - start) * 1000)
        print(f"run {run + 1}: {times[-1]:.1f} ms")
        for _ in range(50):
            subprocess.run(["xdotool", "key", "Escape"], check=False)
            end = time.monotonic() + 2
            while time.monotonic() < end and screen.pixel(px, py) != before:
                time.sleep(0.01)
            if screen.pixel(px, py) == before:
                break
        if reset is not None:
            subprocess.run(reset, shell=True, check=False)
        time.sleep(0.5)
    if times:
        print(f"median of {len(times)}: {statistics.median(times):.1f} ms "
              f"(min {min(times):.1f}, max {max(times):.1f})")
    return 0 if len(times) == runs else 1


if __name__ == "__main__":
    sys.exit(main())
