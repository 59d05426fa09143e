"""The machine's description for the report."""

import datetime
import os
import platform
import re

from common import load_average, run


def first_line(cmd):
    try:
        _, out, _ = run(cmd, check=False)
        return out.strip().splitlines()[0] if out.strip() else "?"
    except OSError:
        return "?"


def cpu_model():
    with open("/proc/cpuinfo") as f:
        m = re.search(r"^model name\s*:\s*(.*)$", f.read(), re.M)
    return m.group(1) if m else platform.processor()


def memory():
    with open("/proc/meminfo") as f:
        m = re.search(r"^MemTotal:\s*(\d+) kB", f.read(), re.M)
    return "%.1f GiB" % (int(m.group(1)) / 1024 / 1024) if m else "?"


def describe():
    return {
        "date": datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
        "cpu": cpu_model(),
        "cores": os.cpu_count(),
        "memory": memory(),
        "kernel": platform.release(),
        "rustc": first_line(["rustc", "--version"]),
        "cargo": first_line(["cargo", "--version"]),
        "rustc_nightly": first_line(["rustc", "+nightly", "--version"]),
        "gcc": first_line(["c++", "--version"]),
        "load_start": load_average(),
    }
