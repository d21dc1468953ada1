"""Requests that really come from another host: the service runs in a network namespace of its
own, joined to this one by a veth pair on a private /30, and curl asks it from here (a peer on
the network) and from inside the namespace (the program on that computer, over loopback).

  A: --listen 0.0.0.0 --token-file --allow-host tarvelo.test           (search only)
  B: --listen ADDRESS --token-file --allow-imports                     (imports too)
  a PC's service here in front of B (--upstream), with and without the token

The namespace, its link and its services are removed whatever happens. Needs root (ip netns);
exits 77 (skipped) without it.

usage: network_access.py --suggest PATH --work DIR"""

import argparse
import os
import subprocess
import sys

from access_support import (SUGGESTION, Checks, Service, curl, form_token, fresh_folder,
                            import_options, make_inventory, read, run, stop_on_signals,
                            write_export)

PORT_A, PORT_B, PORT_FRONT, PORT_BARE_FRONT = 18641, 18642, 18644, 18645


def ip(*arguments):
    subprocess.run(["ip"] + list(arguments), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE, timeout=30)


def free_subnet():
    """A /30 of 10.250.0.0/16 that no interface here has (other runs may hold theirs)."""
    taken = subprocess.run(["ip", "-4", "-o", "addr"], stdout=subprocess.PIPE,
                           timeout=30).stdout.decode()
    start = os.getpid() % 16384
    for step in range(16384):
        n = (start + step) % 16384
        base = "10.250.%d.%d" % (n // 64, (n % 64) * 4)
        near = base.rsplit(".", 1)[0] + ".%d" % ((n % 64) * 4 + 1)
        if " %s/" % near not in taken:
            return near, base.rsplit(".", 1)[0] + ".%d" % ((n % 64) * 4 + 2)
    raise RuntimeError("no free /30 in 10.250.0.0/16")


class Namespace:
    """A network namespace with one veth link to this one: here `near`, there `far`."""

    def __init__(self):
        tag = "%d" % (os.getpid() % 100000)
        self.name = "tarvelo-access-" + tag
        self.here, self.there = "tva" + tag, "tvb" + tag
        self.near, self.far = free_subnet()
        self.made = False

    def __enter__(self):
        try:
            ip("netns", "add", self.name)
            self.made = True
            ip("link", "add", self.here, "type", "veth", "peer", "name", self.there)
            ip("link", "set", self.there, "netns", self.name)
            ip("addr", "add", self.near + "/30", "dev", self.here)
            ip("link", "set", self.here, "up")
            self.exec_ip("addr", "add", self.far + "/30", "dev", self.there)
            self.exec_ip("link", "set", self.there, "up")
            self.exec_ip("link", "set", "lo", "up")
        except BaseException:
            # A namespace half made is removed too: `with` calls __exit__ only once made.
            self.__exit__()
            raise
        return self

    def exec_ip(self, *arguments):
        ip("netns", "exec", self.name, "ip", *arguments)

    def prefix(self):
        return ["ip", "netns", "exec", self.name]

    def __exit__(self, *ignored):
        # The link goes with the namespace; when the namespace was never made, so is the link.
        subprocess.run(["ip", "link", "del", self.here], stderr=subprocess.DEVNULL, timeout=30)
        if self.made:
            subprocess.run(["ip", "netns", "del", self.name], timeout=30)


def test(checks, suggest, work, net):
    token_file = os.path.join(work, "token")
    checks.check(run([suggest, "token", "new", token_file])[0] == 0, "token new")
    token = read(token_file).decode().strip()
    bearer = "Authorization: Bearer " + token
    wrong = "Authorization: Bearer " + "0" * 64
    rows = [("dog", 50), ("dog food", 30)]
    db_a = make_inventory(suggest, work, "a", rows)
    db_b = make_inventory(suggest, work, "b", rows)
    inside = net.prefix()

    # Beyond loopback without a token file: refused before it listens.
    status, output = run([suggest, "--db", db_a, "serve", "--listen", net.far + ":18643"],
                         inside)
    checks.check(status == 2 and "--token-file" in output,
                 "serve on %s without a token file: status %d, %s" % (net.far, status, output))

    a = Service(suggest, work, "a", db_a, ["--listen", "0.0.0.0:%d" % PORT_A, "--token-file",
                                           token_file, "--allow-host", "tarvelo.test"], inside)
    b = Service(suggest, work, "b", db_b, ["--listen", "%s:%d" % (net.far, PORT_B),
                                           "--token-file", token_file, "--allow-imports"], inside)
    try:
        checks.check(a.status == 0, "service A started: " + a.output)
        checks.check(b.status == 0, "service B started: " + b.output)
        remote_a = "http://%s:%d" % (net.far, PORT_A)
        remote_b = "http://%s:%d" % (net.far, PORT_B)
        host_a = "Host: tarvelo.test:%d" % PORT_A
        cases = [
            # (what, url, headers, status)
            ("another host without the token", remote_a + SUGGESTION + "dog", [host_a], 401),
            ("another host with a wrong token", remote_a + SUGGESTION + "dog", [host_a, wrong],
             401),
            ("another host with the token", remote_a + SUGGESTION + "dog", [host_a, bearer], 200),
            ("a browser page with the token", remote_a + "/", [host_a, bearer], 200),
            ("a host not listed", remote_a + SUGGESTION + "dog",
             ["Host: evil.test:%d" % PORT_A, bearer], 421),
            ("its address, not listed for 0.0.0.0", remote_a + "/",
             ["Host: %s:%d" % (net.far, PORT_A), bearer], 421),
            ("another host naming localhost", remote_a + SUGGESTION + "dog",
             ["Host: localhost:%d" % PORT_A], 401),
            ("the address listened on", remote_b + SUGGESTION + "dog", [bearer], 200),
            ("the address listened on, no token", remote_b + SUGGESTION + "dog", [], 401),
        ]
        for what, url, headers, status in cases:
            answer = curl(url, headers)
            checks.check(answer.status == status,
                         "%s: %d, expected %d" % (what, answer.status, status))
            if status == 401:
                checks.check(answer.headers.get("www-authenticate") == "Bearer",
                             what + ": WWW-Authenticate " + repr(answer.headers))
                checks.check(b"token" in answer.body, what + ": the page says why")
            if status == 200 and SUGGESTION in url:
                checks.check(b"dog food" in answer.body, what + ": the rows")
        # The suggestion page's refusal is in its code page, as its other error pages are.
        answer = curl(remote_a + SUGGESTION + "dog", [host_a])
        checks.check(answer.headers.get("content-type") == "text/html; charset=windows-1252",
                     "the 401 page's code page: " + repr(answer.headers))

        # The program on that computer needs no token.
        answer = curl("http://127.0.0.1:%d%sdog" % (PORT_A, SUGGESTION), [], prefix=inside)
        checks.check(answer.status == 200 and b"dog food" in answer.body,
                     "the local program without a token: %d" % answer.status)
        status, output = run([suggest, "status", "--listen", "127.0.0.1:%d" % PORT_A], inside)
        checks.check(status == 0 and "token: required" in output and "tarvelo.test" in output
                     and "imports from other hosts: refused" in output, "status: " + output)

        # Imports from another host: refused by A, taken by B.
        export = write_export(work, "cats.tsv", [("cat", 70), ("cat food", 20)])
        page = curl(remote_a + "/import", [host_a, bearer])
        answer = curl(remote_a + "/import",
                      [host_a, bearer, "Origin: http://tarvelo.test:%d" % PORT_A],
                      import_options(export, form_token(page.body)))
        checks.check(answer.status == 403 and b"--allow-imports" in answer.body,
                     "an import from another host without --allow-imports: %d" % answer.status)
        page = curl(remote_b + "/import", [bearer])
        token_field = form_token(page.body)
        checks.check(token_field != "", "B's Import page has its form token")
        origin = "Origin: " + remote_b
        answer = curl(remote_b + "/import", [origin], import_options(export, token_field))
        checks.check(answer.status == 401, "an import without the token: %d" % answer.status)
        answer = curl(remote_b + "/import", [bearer, origin], import_options(export, token_field))
        checks.check(answer.status == 200, "an import with --allow-imports: %d" % answer.status)
        answer = curl(remote_b + SUGGESTION + "cat", [bearer])
        checks.check(b"cat food" in answer.body, "the imported keywords are served")
        answer = curl("http://127.0.0.1:%d%scat" % (PORT_A, SUGGESTION), [], prefix=inside)
        checks.check(b"cat food" not in answer.body, "A's inventory is unchanged")

        front_test(checks, suggest, work, token_file, remote_b)

        log = a.log_text()
        checks.check("refused a request from %s" % net.near in log, "A's log: " + log)
        checks.check(token not in log and token not in b.log_text(), "no log holds the token")
    finally:
        a.stop()
        b.stop()


def front_test(checks, suggest, work, token_file, remote_b):
    """This computer's service in front of B, the team's: it sends the token, so B's pages and
    imports pass through it; without the token the program gets the team's refusal, a page of
    no rows, and the front's log says why."""
    upstream = ["--upstream", remote_b, "--codepage", "1252"]
    front = Service(suggest, work, "front", None,
                    ["--listen", "127.0.0.1:%d" % PORT_FRONT, "--token-file", token_file,
                     "--token-over-http"] + upstream)
    bare = Service(suggest, work, "bare-front", None,
                   ["--listen", "127.0.0.1:%d" % PORT_BARE_FRONT] + upstream)
    try:
        checks.check(front.status == 0, "the front started: " + front.output)
        checks.check(bare.status == 0, "the front without a token started: " + bare.output)
        local = "http://127.0.0.1:%d" % PORT_FRONT
        answer = curl(local + SUGGESTION + "dog", [])
        checks.check(answer.status == 200 and b"dog food" in answer.body,
                     "the team's rows through the front: %d" % answer.status)
        answer = curl("http://127.0.0.1:%d%sdog" % (PORT_BARE_FRONT, SUGGESTION), [])
        checks.check(answer.status == 401 and b"dog food" not in answer.body,
                     "a front without the token: %d" % answer.status)
        checks.check("HTTP 401: it wants the team's token" in bare.log_text(),
                     "its log says the team refused: " + bare.log_text())

        export = write_export(work, "birds.tsv", [("bird", 90), ("bird seed", 40)])
        page = curl(local + "/import", [])
        answer = curl(local + "/import", ["Origin: " + local],
                      import_options(export, form_token(page.body)))
        checks.check(answer.status == 200, "an import through the front: %d" % answer.status)
        answer = curl(remote_b + SUGGESTION + "bird", ["Authorization: Bearer " +
                                                       read(token_file).decode().strip()])
        checks.check(b"bird seed" in answer.body, "the import is in the team's inventory")
    finally:
        front.stop()
        bare.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--suggest", required=True)
    parser.add_argument("--work", required=True)
    arguments = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: network namespaces need root")
        return 77
    stop_on_signals()
    work = fresh_folder(arguments.work)
    checks = Checks()
    with Namespace() as net:
        test(checks, os.path.abspath(arguments.suggest), work, net)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
