"""The example nginx configuration (service/deploy/nginx-tarvelo.conf) in front of a real
`tarvelo-suggest serve`, asked with curl over https as a writer's computer would: without the
token 401, with it the page, a name not listed refused, an import refused without
--allow-imports and taken with it.

nginx runs as a private instance: its prefix, pid file, logs and temporary folders under
--work, on a free loopback port, with a certificate that openssl makes for the test. The
example's name, certificate, listening port and service port are the only lines changed.

usage: nginx_proxy.py --suggest PATH --config FILE --work DIR"""

import argparse
import os
import pwd
import re
import socket
import subprocess
import sys

from access_support import (SUGGESTION, Checks, Service, curl, form_token, fresh_folder,
                            import_options, make_inventory, read, run, stop_on_signals,
                            write_export)

NAME = "tarvelo.example.lan"
OTHER = "other.example.lan"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def make_certificate(work):
    key, cert = os.path.join(work, "tls.key"), os.path.join(work, "tls.pem")
    status, output = run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                          "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
                          "/CN=" + NAME, "-addext",
                          "subjectAltName=DNS:%s,DNS:%s" % (NAME, OTHER), "-keyout", key,
                          "-out", cert])
    if status != 0:
        raise RuntimeError("openssl: " + output)
    return key, cert


def server_block(example, key, cert, port, service_port):
    """The example with this test's name, certificate and ports, each line found first."""
    text = read(example).decode()
    changes = [
        (r"\n\s*listen \[::\]:443 ssl;", ""),
        (r"listen 443 ssl;", "listen 127.0.0.1:%d ssl;" % port),
        (r"ssl_certificate /\S+;", "ssl_certificate %s;" % cert),
        (r"ssl_certificate_key /\S+;", "ssl_certificate_key %s;" % key),
        (r"proxy_pass http://127\.0\.0\.1:8631;", "proxy_pass http://127.0.0.1:%d;" % service_port),
    ]
    for pattern, replacement in changes:
        text, count = re.subn(pattern, replacement.replace("\\", "\\\\"), text)
        if count != 1:
            raise RuntimeError("the example has no single line " + pattern)
    return text


class Nginx:
    def __init__(self, work, block):
        self.prefix = fresh_folder(os.path.join(work, "nginx"))
        for folder in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"):
            os.makedirs(os.path.join(self.prefix, folder))
        with open(os.path.join(self.prefix, "tarvelo.conf"), "w") as file:
            file.write(block)
        p = self.prefix
        # Its workers run as whoever runs the test (as root, root: the folders are root's).
        main = ("user %s;\nworker_processes 1;\npid %s/nginx.pid;\nerror_log %s/error.log;\n"
                "events { worker_connections 64; }\nhttp {\n    access_log %s/access.log;\n"
                "    client_body_temp_path %s/client_body;\n    proxy_temp_path %s/proxy;\n"
                "    fastcgi_temp_path %s/fastcgi;\n    uwsgi_temp_path %s/uwsgi;\n"
                "    scgi_temp_path %s/scgi;\n    include %s/tarvelo.conf;\n}\n"
                % ((pwd.getpwuid(os.getuid()).pw_name,) + (p,) * 9))
        self.conf = os.path.join(p, "nginx.conf")
        with open(self.conf, "w") as file:
            file.write(main)
        # nginx exits once its master is in the background, listening.
        self.status, self.output = run(["nginx", "-p", p, "-e", p + "/error.log", "-c",
                                        self.conf])

    def stop(self):
        run(["nginx", "-p", self.prefix, "-e", self.prefix + "/error.log", "-c", self.conf,
             "-s", "stop"])


def test(checks, suggest, example, work):
    token_file = os.path.join(work, "token")
    checks.check(run([suggest, "token", "new", token_file])[0] == 0, "token new")
    token = read(token_file).decode().strip()
    bearer = "Authorization: Bearer " + token
    db = make_inventory(suggest, work, "inventory", [("dog", 50), ("dog food", 30)])
    key, cert = make_certificate(work)
    port, service_port = free_port(), free_port()
    base = "https://%s:%d" % (NAME, port)
    tls = ["--cacert", cert, "--resolve", "%s:%d:127.0.0.1" % (NAME, port), "--resolve",
           "%s:%d:127.0.0.1" % (OTHER, port)]
    serve = ["--listen", "127.0.0.1:%d" % service_port, "--token-file", token_file,
             "--allow-host", NAME]
    export = write_export(work, "cats.tsv", [("cat", 70), ("cat food", 20)])
    origin = "Origin: " + base

    def post_import():
        page = curl(base + "/import", [bearer], tls)
        return curl(base + "/import", [bearer, origin],
                    tls + import_options(export, form_token(page.body)))

    nginx = Nginx(work, server_block(example, key, cert, port, service_port))
    service = Service(suggest, work, "search-only", db, serve)
    try:
        checks.check(nginx.status == 0, "nginx started: " + nginx.output)
        checks.check(service.status == 0, "the service started: " + service.output)
        cases = [
            ("without the token", base + SUGGESTION + "dog", [], 401),
            ("with a wrong token", base + SUGGESTION + "dog",
             ["Authorization: Bearer " + "0" * 64], 401),
            ("with the token", base + SUGGESTION + "dog", [bearer], 200),
            ("a name not listed", "https://%s:%d/" % (OTHER, port), [bearer], 421),
        ]
        for what, url, headers, status in cases:
            answer = curl(url, headers, tls)
            checks.check(answer.status == status,
                         "%s: %d, expected %d" % (what, answer.status, status))
        answer = curl(base + SUGGESTION + "dog", [bearer], tls)
        checks.check(b"dog food" in answer.body, "the page's rows through nginx")
        answer = curl(base + SUGGESTION + "dog", [], tls)
        checks.check(answer.headers.get("www-authenticate") == "Bearer",
                     "the challenge passes nginx: " + repr(answer.headers))
        answer = post_import()
        checks.check(answer.status == 403 and b"--allow-imports" in answer.body,
                     "an import without --allow-imports: %d" % answer.status)

        service.stop()
        service = Service(suggest, work, "imports", db, serve + ["--allow-imports"])
        checks.check(service.status == 0, "the service started again: " + service.output)
        answer = post_import()
        checks.check(answer.status == 200, "an import with --allow-imports: %d" % answer.status)
        answer = curl(base + SUGGESTION + "cat", [bearer], tls)
        checks.check(b"cat food" in answer.body, "the imported keywords through nginx")
        # A post from a page of another origin is still refused, token or not.
        page = curl(base + "/import", [bearer], tls)
        answer = curl(base + "/import", [bearer, "Origin: https://evil.example"],
                      tls + import_options(export, form_token(page.body)))
        checks.check(answer.status == 403, "an import from another origin: %d" % answer.status)
        checks.check(token not in service.log_text(), "the log holds no token")
    finally:
        service.stop()
        nginx.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--suggest", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--work", required=True)
    arguments = parser.parse_args()
    stop_on_signals()
    work = fresh_folder(arguments.work)
    checks = Checks()
    test(checks, os.path.abspath(arguments.suggest), arguments.config, work)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
