#!/usr/bin/env python3
"""Runs the matrix benchmarks (release and -march=native builds) and prints
their tables in Markdown; with --page FILE (docs/benchmarks.md), also writes
them into FILE between the markers <!-- bench-matrix:begin --> and
<!-- bench-matrix:end -->.

Usage: scripts/bench-matrix.py BUILD_DIR [--page docs/benchmarks.md] [--repetitions N]
                               [--only matrix|normals] [--filter REGEX]
The normals tables go between <!-- bench-normals:begin --> and
<!-- bench-normals:end -->.
Every figure is the median of the repetitions (run in random interleaved
order, so that a change of machine load hits KIVO and its peers alike); the
spread columns are the slowest repetition over the fastest.

The matrix operations take a few nanoseconds, and on a shared machine (a
virtual machine's processor is a thread of a host core that other work may
share) the floating-point throughput of the core changes by up to 2.5x from
one tenth of a second to the next while the clock does not: independent calls
(throughput-bound) slow down, chains of calls (latency-bound) hardly do. So
the matrix table comes from paired rounds (bench/matrix/Paired.cpp: one block
of calls per library in turn, the ratios taken within a round), in many short
repetitions (ten of 0.03 s, each after a short warm-up) in six processes,
pooled, since a process can also run slower throughout, and not for every
library alike. The normals pair each call with one of the one-thread form
(bench/matrix/Normals.cpp). Pinning the program to one processor was tried and made no difference."""

import argparse
import datetime
import json
import os
import platform
import re
import subprocess
import statistics
import sys

OPERATIONS = ["Multiply", "MultiplyChain", "Inverse", "LookAt", "Perspective", "Ortho", "RotateX",
              "Scale", "Translate"]
PEERS = ["GLM", "GLM-SIMD", "Eigen", "cglm"]
SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


# The matrix programs: six processes, each with ten short interleaved
# repetitions of paired rounds (see the top of this file).
MATRIX_PROCESSES = 6
MATRIX_REPETITIONS = 10
MATRIX_MIN_TIME = 0.03
MATRIX_WARMUP = 0.01
# The normals: five repetitions of at least 0.05 s of a variant's calls (the
# paired calls of the one-thread form, timed between them, come on top).
NORMALS_MIN_TIME = 0.05


def repetitions_of(program, repetitions, extra, min_time, warmup, processes):
    """(name, record) of every repetition of all `processes` runs of program,
    the name without Google Benchmark's suffixes."""
    command = [program, "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
               "--benchmark_enable_random_interleaving=true", f"--benchmark_min_time={min_time}"]
    if warmup:
        command.append(f"--benchmark_min_warmup_time={warmup}")
    for _ in range(processes):
        out = subprocess.run(command + extra, check=True, stdout=subprocess.PIPE,
                             text=True).stdout
        for b in json.loads(out)["benchmarks"]:
            if b.get("run_type") == "iteration":
                yield (re.sub(r"(/min_warmup_time:[\d.]+|/real_time|/manual_time|/iterations:\d+)+$",
                              "", b["run_name"]), b)


def run(program, repetitions, extra, min_time=0.1, warmup=None, processes=1):
    """{name: (median ns, benchmark record, spread, median paired ratio or
    None)} over the repetitions of all `processes` runs of program, where
    spread is the slowest repetition's time over the fastest's."""
    records, times, paired = {}, {}, {}
    for name, b in repetitions_of(program, repetitions, extra, min_time, warmup, processes):
        times.setdefault(name, []).append(b["real_time"] * SCALE[b["time_unit"]])
        records.setdefault(name, b)
        if "reference_over_this" in b:
            paired.setdefault(name, []).append(b["reference_over_this"])
    return {name: (statistics.median(v), records[name], max(v) / min(v),
                   statistics.median(paired[name]) if name in paired else None)
            for name, v in times.items()}


def run_counters(program, repetitions, extra, min_time, warmup, processes):
    """{name: {counter: [value of each repetition]}} over all `processes` runs of
    program: the paired timings' per-library times and ratios."""
    counters = {}
    for name, b in repetitions_of(program, repetitions, extra, min_time, warmup, processes):
        for key, value in b.items():
            if isinstance(value, float) and (key.endswith(" ns") or key.startswith("KIVO over ")):
                counters.setdefault(name, {}).setdefault(key, []).append(value)
    return counters


def machine():
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    compiler = subprocess.run(["c++", "--version"], stdout=subprocess.PIPE,
                              text=True).stdout.splitlines()[0]
    flags = ""
    try:
        with open("/proc/cpuinfo") as f:
            words = f.read().split()
        flags = ", ".join(x for x in ("avx", "avx2", "fma", "avx512f") if x in words)
    except OSError:
        pass
    load = os.getloadavg()[0]
    return (f"{model}, {os.cpu_count()} logical processors ({flags}); {platform.system()} "
            f"{platform.release()}; {compiler}; {datetime.date.today().isoformat()}; "
            f"load average {load:.1f} when the run began (other work shares the machine)")


def ns(value):
    return "—" if value is None else f"{value:.2f}"


def matrix_table(release, native):
    """The table from the paired timings ("Paired/<operation>"): per-call times
    are medians over the repetitions of each repetition's median block; a
    ratio is the median over the repetitions of KIVO's time over the peer's in
    the same rounds, and "best" is the peer that ratio is largest against."""
    def counter(results, op, key):
        v = results.get(f"Paired/{op}", {}).get(key)
        return statistics.median(v) if v else None

    def against_best(results, op):
        ratios = [(counter(results, op, f"KIVO over {p}"), p) for p in PEERS]
        return max((r, p) for r, p in ratios if r is not None)

    def spread(results, op):
        v = results.get(f"Paired/{op}", {}).get("KIVO ns")
        return f"{max(v) / min(v):.2f}" if v else "—"

    lines = ["| operation | KIVO | GLM | GLM-SIMD | Eigen | cglm | KIVO / best | KIVO spread | "
             "KIVO native | best peer native | KIVO / best native | KIVO native spread |",
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for op in OPERATIONS:
        ratio, _ = against_best(release, op)
        ratio_native, best_native = against_best(native, op)
        lines.append(
            f"| {op} | {ns(counter(release, op, 'KIVO ns'))} | " +
            " | ".join(ns(counter(release, op, f"{p} ns")) for p in PEERS) +
            f" | {ratio:.2f} | {spread(release, op)} | {ns(counter(native, op, 'KIVO ns'))} | "
            f"{ns(counter(native, op, f'{best_native} ns'))} ({best_native}) | "
            f"{ratio_native:.2f} | {spread(native, op)} |")
    notes = []
    hand = [k[len("KIVO over "):] for k in release.get("Paired/Multiply", {})
            if k.startswith("KIVO over hand")]
    if hand:
        key = f"KIVO over {hand[0]}"
        notes.append(
            f"Multiply against a same-bits hand-written kernel of the widest vector unit "
            f"({hand[0]}): {counter(release, 'Multiply', key):.2f}x its time at the release "
            f"flags, {counter(native, 'Multiply', key):.2f}x at -march=native.")
    return lines, notes


NORMAL_SIZES = ("1k", "64k", "262k", "1M", "16M")
THREADS = (2, 4, 8)


def normals_table(release):
    lines = ["| mesh | triangles | index | KIVO ns/triangle (one thread) "
             "| Threads{2 / 4 / 8} ns/triangle | ThreadTeam of 2 / 4 / 8 ns/triangle "
             "| plain loop | one thread vs plain | Threads{2 / 4 / 8} vs one "
             "| team of 2 / 4 / 8 vs one | spread one; 2 / 4 / 8 threads; team of 2 / 4 / 8 "
             "| memcpy of pos + ind (not normals) |",
             "|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    smooth = ["| mesh | triangles | CreateSmoothNormal ns/triangle (one thread) "
              "| Threads{2 / 4 / 8} ns/triangle | ThreadTeam of 2 / 4 / 8 ns/triangle "
              "| plain loop | one thread vs plain | Threads{2 / 4 / 8} vs one "
              "| team of 2 / 4 / 8 vs one | spread one; 2 / 4 / 8 threads; team of 2 / 4 / 8 |",
              "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for order in ("grid", "shuffled"):
        for size in NORMAL_SIZES:
            base = f"Normals/{order}/{size}/"
            if base + "KIVO" not in release:
                continue
            tri = release[base + "KIVO"][1]["triangles"]
            per = lambda name: release[base + name][0] / tri
            spread = lambda name: release[base + name][2]
            # The one-thread form's time over the variant's, call next to call
            # (see bench/matrix/Normals.cpp), the median over the repetitions.
            ratio = lambda name: release[base + name][3]
            index = "16-bit" if size in ("1k", "64k") else "32-bit"
            for rows, kind, plain in ((lines, "KIVO", "plain loop"),
                                      (smooth, "smooth KIVO", "smooth plain loop")):
                threads = [f"{kind} {t} threads" for t in THREADS]
                team = [f"{kind} team of {t}" for t in THREADS]
                one = per(kind)
                joined = lambda names, f: " / ".join(f(n) for n in names)
                cells = [f"{order} {size}", f"{tri:,.0f}"] + ([index] if rows is lines else [])
                cells += [f"{one:.2f}", joined(threads, lambda n: f"{per(n):.2f}"),
                          joined(team, lambda n: f"{per(n):.2f}"), f"{per(plain):.2f}",
                          f"{1 / ratio(plain):.2f}x",
                          joined(threads, lambda n: f"{ratio(n):.2f}x"),
                          joined(team, lambda n: f"{ratio(n):.2f}x"),
                          f"{spread(kind):.2f}; " + joined(threads, lambda n: f"{spread(n):.2f}") +
                          "; " + joined(team, lambda n: f"{spread(n):.2f}")]
                if rows is lines:
                    cells.append(f"{per('memcpy'):.2f}")
                rows.append("| " + " | ".join(cells) + " |")
    return lines, smooth


def normals_text(release):
    normals, smooth = normals_table(release)
    return "\n".join(
        [f"Machine: {machine()}.", "",
         "CreateNormal, median ns per triangle: as described (one thread); with "
         "kivo::Threads{2}, {4} and {8} (threads started and joined by each call); and on a "
         "kivo::ThreadTeam of 2, 4 and 8 made once before the timing (a mesh too small to "
         "split stays on the calling thread). Each repetition follows a warm-up; spread: the "
         "slowest repetition over the fastest. The \"vs\" columns pair the calls: every call "
         "of a variant is timed next to a call of the one-thread form (first and second in "
         "turn), and a ratio is the median of these pairs' ratios over all repetitions:", ""] + normals +
        ["", "CreateSmoothNormal against the same plain loop with sums:", ""] + smooth) + "\n"


def write_block(page, name, text):
    """Replaces what lies between <!-- NAME:begin --> and <!-- NAME:end --> in page."""
    with open(page) as f:
        content = f.read()
    begin, end = f"<!-- {name}:begin -->", f"<!-- {name}:end -->"
    if begin not in content or end not in content:
        sys.exit(f"{page}: no {begin} ... {end} markers")
    head, rest = content.split(begin, 1)
    _, tail = rest.split(end, 1)
    with open(page, "w") as f:
        f.write(head + begin + "\n" + text + end + tail)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--page")
    parser.add_argument("--repetitions", type=int,
                        help=f"repetitions of each benchmark in a process (default: "
                        f"{MATRIX_REPETITIONS} in each of {MATRIX_PROCESSES} for the matrix "
                        "operations, 5 for the normals)")
    parser.add_argument("--only", choices=("matrix", "normals"),
                        help="run and write one of the two tables")
    parser.add_argument("--filter", help="time only the matrix benchmarks matching REGEX "
                        "and print their medians and spreads (writes no page)")
    args = parser.parse_args()
    bench = os.path.join(args.build, "bench")
    matrix = dict(min_time=MATRIX_MIN_TIME, warmup=MATRIX_WARMUP, processes=MATRIX_PROCESSES)
    repetitions = args.repetitions or MATRIX_REPETITIONS
    if args.filter:
        for program in ("bench_matrix", "bench_matrix_native"):
            results = run(os.path.join(bench, program), repetitions,
                          [f"--benchmark_filter={args.filter}"], **matrix)
            for name, (median, _, spread, _) in sorted(results.items()):
                print(f"{program} {name}: median {median:.2f} ns, spread {spread:.2f}")
        return
    if args.only != "normals":
        release = run_counters(os.path.join(bench, "bench_matrix"), repetitions,
                               ["--benchmark_filter=Paired/"], **matrix)
        native = run_counters(os.path.join(bench, "bench_matrix_native"), repetitions,
                              ["--benchmark_filter=Paired/"], **matrix)
        table, notes = matrix_table(release, native)
        text = "\n".join(
            [f"Machine: {machine()}.", "",
             "Matrix operations, median ns per call over 256 varied inputs cycled through, "
             "timed in rounds of one block of 1,024 calls per library "
             f"({MATRIX_PROCESSES} processes of {repetitions} interleaved repetitions of "
             f"{MATRIX_MIN_TIME} s of rounds; "
             "release flags; \"native\": the same benchmark built with -march=native; "
             "KIVO / best: the median of KIVO's time over a peer's in the same rounds, against "
             "the peer it is largest for; below 1: KIVO is faster than the fastest peer; "
             "spread: KIVO's slowest repetition over its fastest; MultiplyChain: each "
             "product is an input of the next):", ""] + table + [""] +
            notes) + "\n"
        print(text)
        if args.page:
            write_block(args.page, "bench-matrix", text)
    if args.only != "matrix":
        normals = run(os.path.join(bench, "bench_matrix"), args.repetitions or 5,
                      ["--benchmark_filter=Normals/"], min_time=NORMALS_MIN_TIME)
        text = normals_text(normals)
        print(text)
        if args.page:
            write_block(args.page, "bench-normals", text)


if __name__ == "__main__":
    main()
