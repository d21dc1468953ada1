"""What the tests of a service answering other computers share: a scratch inventory and token,
services started with `serve --background` and stopped by their pid files, requests with curl
(each bounded in time), and the count of checks that held.

A test prints each failed check, then "N passed, M failed", and exits 1 when any failed."""

import os
import re
import shutil
import signal
import subprocess
import sys
import time


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, condition, what):
        if condition:
            self.passed += 1
        else:
            self.failed += 1
            print("FAILED: " + what, flush=True)

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed), flush=True)
        return 1 if self.failed else 0


def stop_on_signals():
    """A test ended from outside (a ctest time-out) still runs its clean-up."""
    def leave(number, frame):
        raise SystemExit(128 + number)
    signal.signal(signal.SIGTERM, leave)
    signal.signal(signal.SIGINT, leave)


def fresh_folder(path):
    path = os.path.abspath(path)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def run(arguments, prefix=()):
    """Runs a command (under prefix, such as `ip netns exec NAME`); its status and output."""
    done = subprocess.run(list(prefix) + list(arguments), stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=60)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def make_inventory(suggest, work, name, rows):
    tsv = os.path.join(work, name + ".tsv")
    with open(tsv, "w", encoding="utf-8") as file:
        file.write("Keyword\tCount\n" + "".join("%s\t%d\n" % row for row in rows))
    db = os.path.join(work, name + ".db")
    status, output = run([suggest, "--db", db, "import", "--no-progress", tsv])
    if status != 0:
        raise RuntimeError("cannot make the inventory: " + output)
    return db


def read(path):
    with open(path, "rb") as file:
        return file.read()


class Service:
    """`tarvelo-suggest serve --background` with these arguments, stopped by stop(); db None
    for a service with no inventory of its own (--upstream)."""

    def __init__(self, suggest, work, name, db, arguments, prefix=()):
        self.pid_file = os.path.join(work, name + ".pid")
        self.log = os.path.join(work, name + ".log")
        self.status, self.output = run(
            [suggest] + (["--db", db] if db else []) +
            ["serve", "--background", "--pid-file", self.pid_file, "--log", self.log] +
            list(arguments), prefix)

    def log_text(self):
        return read(self.log).decode("utf-8", "replace") if os.path.exists(self.log) else ""

    def stop(self):
        """Ends the service and waits (at most 10 s) until it has: its port is free then."""
        try:
            pid = int(read(self.pid_file))
            with open("/proc/%d/cmdline" % pid, "rb") as file:
                if b"tarvelo-suggest" not in file.read():
                    return
            os.kill(pid, signal.SIGTERM)
        except (OSError, ValueError):
            return
        for _ in range(1000):
            try:
                # Ended, or ended and not yet reaped by whoever adopted it.
                if read("/proc/%d/stat" % pid).rsplit(b")", 1)[1].split()[0] == b"Z":
                    return
            except OSError:
                return
            time.sleep(0.01)


class Answer:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers  # lower-case names
        self.body = body        # bytes

    def text(self):
        return self.body.decode("latin-1")


def curl(url, headers=(), options=(), prefix=()):
    """One request with curl (at most 10 s); its status, headers and body."""
    command = list(prefix) + ["curl", "-s", "-i", "--max-time", "10", "-H", "Expect:"]
    for header in headers:
        command += ["-H", header]
    done = subprocess.run(command + list(options) + [url], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=30)
    raw = done.stdout
    head, _, body = raw.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    match = re.match(r"HTTP/\S+ (\d+)", lines[0]) if lines else None
    fields = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        fields[name.strip().lower()] = value.strip()
    return Answer(int(match.group(1)) if match else 0, fields, body)


def form_token(page):
    """The token the Import page's form carries."""
    match = re.search(rb'name="token" value="([0-9a-f]{64})"', page)
    return match.group(1).decode() if match else ""


def write_export(work, name, rows):
    path = os.path.join(work, name)
    with open(path, "w", encoding="utf-8") as file:
        file.write("Keyword\tCount\n" + "".join("%s\t%d\n" % row for row in rows))
    return path


SUGGESTION = "/d/searchinventory/suggestion/?term="


def import_options(export, token):
    """curl's options for the Import form's POST of one file."""
    return ["-F", "files=@" + export, "-F", "token=" + token]
