"""Running commands, timing them, and summarising samples."""

import os
import statistics
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def log(*args):
    print("[bench]", *args, file=sys.stderr, flush=True)


class CommandFailed(RuntimeError):
    pass


def run(cmd, cwd=None, env=None, check=True):
    """Runs `cmd`; returns (seconds, stdout, stderr)."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
    start = time.perf_counter()
    proc = subprocess.run(cmd, cwd=cwd, env=full_env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if check and proc.returncode != 0:
        raise CommandFailed("%s (in %s) exited with %d:\n%s\n%s" % (
            " ".join(cmd), cwd, proc.returncode, proc.stdout[-4000:], proc.stderr[-4000:]))
    return elapsed, proc.stdout, proc.stderr


def summary(samples):
    """Median, min and max of a list of numbers (None when empty)."""
    if not samples:
        return None
    return {"median": statistics.median(samples), "min": min(samples), "max": max(samples), "n": len(samples)}


def load_average():
    try:
        return os.getloadavg()
    except OSError:
        return None


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # Leave an unchanged file alone, so that cargo sees nothing new.
    if os.path.exists(path):
        with open(path) as f:
            if f.read() == text:
                return
    with open(path, "w") as f:
        f.write(text)


def touch(path):
    os.utime(path, None)
