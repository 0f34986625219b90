#!/usr/bin/env python3
"""Two builds' saves beside `mutool clean -gz`, in the same run: each save tool (bench_pdf_save_tool of a
build, or a copy of one) and mutool run as processes of their own under bench_pdf_peak_tool, in turn, the
order rotated each round, after a round of warm-up. Prints per file and side the medians of wall and
processor time (and the least processor time), the peak resident memory, the copy's size, the ratios to
mutool's medians and the machine's load before and after.

usage: bench/pdf/save_ab.py [--unchanged] [--runs N] PEAK_TOOL NAME=SAVE_TOOL [NAME=SAVE_TOOL...] FILE...

Without --unchanged each document is edited (its title set) before it is saved, so that it is written anew.
A copy of a build's tool keeps loading that build's engine: copy the engine beside it and point the tool's
RUNPATH there (the same length) to keep two builds apart.
"""
import argparse
import os
import statistics
import subprocess
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--unchanged", action="store_true")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("peak")
    parser.add_argument("rest", nargs="+")
    args = parser.parse_args()
    tools = [arg for arg in args.rest if "=" in arg]
    files = [arg for arg in args.rest if "=" not in arg]
    edited = [] if args.unchanged else ["--edited"]
    sides = [(name, [path] + edited) for name, path in (tool.split("=", 1) for tool in tools)]
    sides.append(("mutool", ["mutool", "clean", "-gz"]))
    with tempfile.TemporaryDirectory() as out:
        for file in files:
            results = {name: [] for name, _ in sides}
            load_before = open("/proc/loadavg").read().split()[0]
            for run in range(args.runs + 1):
                turn = run % len(sides)
                for name, command in sides[turn:] + sides[:turn]:
                    copy = os.path.join(out, name + ".pdf")
                    printed = subprocess.run([args.peak] + command + [file, copy], capture_output=True,
                                             text=True, check=True).stdout.split()
                    wall, processor, peak, status = float(printed[0]), float(printed[1]), int(printed[2]), printed[3]
                    if status != "0":
                        raise SystemExit(f"{name} failed on {file}: status {status}")
                    if run > 0:
                        results[name].append((wall, processor, peak))
            load_after = open("/proc/loadavg").read().split()[0]

            def median(name, field):
                return statistics.median(r[field] for r in results[name])

            state = "unchanged" if args.unchanged else "after an edit"
            print(f"{os.path.basename(file)} ({state}): {args.runs} runs, load {load_before} to {load_after}")
            for name, _ in sides:
                wall, processor = median(name, 0), median(name, 1)
                least = min(r[1] for r in results[name])
                size = os.path.getsize(os.path.join(out, name + ".pdf"))
                print(f"  {name:10s} wall {wall:8.1f} ms, processor {processor:8.1f} ms (least {least:7.1f}), "
                      f"peak {median(name, 2) / 1024:6.1f} MB, {size} bytes; x mutool "
                      f"{wall / median('mutool', 0):.2f} / {processor / median('mutool', 1):.2f}", flush=True)


if __name__ == "__main__":
    main()
