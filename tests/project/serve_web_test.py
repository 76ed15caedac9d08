#!/usr/bin/env python3
"""The page's server (scripts/serve_web.py, through scripts/serve-web.sh)
against what a hostile page or a careless user sends it, on 127.0.0.1 only.

    serve_web_test.py SCRIPTS_DIR GROUP

GROUP: Requests (a table of hostile requests and what each must get),
Starting (bad command lines and a port in use: one line, exit 2) or
Caching (gzip where accepted, validators and 304 answers, the bytes).
"""
import gzip
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from check_run import arguments, report

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from processes import stop_process  # noqa: E402

PAGE = b"<!doctype html><title>page</title>" + b"<p>aquarium</p>" * 40
SCRIPT = b"var fish = 1;\n" * 200
PICTURE = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 4


def fixture(tmp):
    """A served folder with what a hostile request would reach for: links
    out of it, a folder without an index, a FIFO; and a secret beside it."""
    outside = tmp / "outside"
    outside.mkdir()
    (outside / "secret.txt").write_text("secret\n")
    page = tmp / "page"
    (page / "sub").mkdir(parents=True)
    (page / "empty").mkdir()
    (page / "index.html").write_bytes(PAGE)
    (page / "app.js").write_bytes(SCRIPT)
    (page / "icon.png").write_bytes(PICTURE)
    (page / "sub" / "index.html").write_bytes(b"<p>sub</p>")
    (page / "dir-out").symlink_to(outside)
    (page / "file-out").symlink_to(outside / "secret.txt")
    (page / "root").symlink_to("/")
    (page / "same.js").symlink_to("app.js")
    os.mkfifo(page / "fifo")
    return page


class Served:
    """serve-web.sh on a free port, its standard error kept in a file."""

    def __init__(self, scripts, page, log):
        self.log = log
        self.process = subprocess.Popen([str(scripts / "serve-web.sh"), "--dir", str(page), "0"],
                                        stdout=subprocess.PIPE, stderr=open(log, "w"), text=True)
        line = self.process.stdout.readline()
        match = re.match(r"Serving Thalassor at http://127\.0\.0\.1:(\d+)/$", line.strip())
        if not match:
            self.stop()
            raise RuntimeError("serve-web.sh said %r; %s" % (line, log.read_text()[-500:]))
        self.port = int(match.group(1))

    def send(self, raw, timeout=10):
        """raw (bytes, PORT for the port) sent on one connection; the
        status, headers and body of the answer (status None: no answer)."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=timeout) as s:
            s.sendall(raw.replace(b"PORT", str(self.port).encode()))
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        match = re.match(r"HTTP/1\.[01] (\d{3})", lines[0])
        if not match:
            return None, {}, data
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        return int(match.group(1)), headers, body

    def get(self, path, **headers):
        headers.setdefault("Host", "127.0.0.1:PORT")
        lines = ["GET %s HTTP/1.1" % path] + ["%s: %s" % (k.replace("_", "-"), v)
                                              for k, v in headers.items()]
        return self.send(("\r\n".join(lines) + "\r\n\r\n").encode())

    def stop(self):
        stop_process(self.process)


def get_line(path, host="127.0.0.1:PORT"):
    return ("GET %s HTTP/1.1\r\nHost: %s\r\n\r\n" % (path, host)).encode("latin-1")


# (what, raw request, status it must get, text the body must not hold)
REQUESTS = [
    ("the page", get_line("/"), 200, None),
    ("the page as localhost", get_line("/", "localhost:PORT"), 200, None),
    ("a link inside the folder", get_line("/same.js"), 200, None),
    ("a query string", get_line("/app.js?hold=clip.txt&tick=4"), 200, None),
    ("another site's name (DNS rebinding)", get_line("/", "attacker.example:PORT"), 421, "aquarium"),
    ("the right name on another port", get_line("/", "127.0.0.1:1"), 421, "aquarium"),
    ("no port in Host", get_line("/", "127.0.0.1"), 421, "aquarium"),
    ("no Host at all", b"GET / HTTP/1.0\r\n\r\n", 421, "aquarium"),
    ("two Host headers, one foreign",
     b"GET / HTTP/1.1\r\nHost: attacker.example\r\nHost: 127.0.0.1:PORT\r\n\r\n", 421, "aquarium"),
    ("two Host headers, the foreign one last",
     b"GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nHost: attacker.example\r\n\r\n", 421, "aquarium"),
    ("an absolute URL naming another host", get_line("http://attacker.example/"), 400, "aquarium"),
    ("a link to a folder outside", get_line("/dir-out/secret.txt"), 404, "secret"),
    ("a link to a file outside", get_line("/file-out"), 404, "secret"),
    ("a link to the root, listed", get_line("/root/"), 404, "etc"),
    ("a link to the root, a file in it", get_line("/root/etc/passwd"), 404, "root:"),
    ("a folder without an index", get_line("/empty/"), 404, "Directory listing"),
    ("a folder with an index", get_line("/sub/"), 200, None),
    ("a folder without its slash", get_line("/sub"), 301, None),
    ("a FIFO", get_line("/fifo"), 404, None),
    ("a file that is not there", get_line("/nothing.js"), 404, None),
    ("a NUL byte", get_line("/%00"), 400, "Traceback"),
    ("a NUL byte after a name", get_line("/index.html%00.png"), 400, "Traceback"),
    ("an escaped control character", get_line("/%1b%5b31m"), 400, None),
    ("bytes that are no UTF-8", get_line("/%ff%fe"), 400, "Traceback"),
    ("a dot-dot", get_line("/../outside/secret.txt"), 400, "secret"),
    ("an escaped dot-dot", get_line("/%2e%2e/outside/secret.txt"), 400, "secret"),
    ("a backslash dot-dot", get_line("/..%5coutside%5csecret.txt"), 400, "secret"),
    ("a method it does not serve", b"DELETE / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n", 501, None),
]


def requests_group(scripts, tmp):
    failures = []
    log = tmp / "server.log"
    server = Served(scripts, fixture(tmp), log)
    try:
        for what, raw, wanted, secret in REQUESTS:
            try:
                status, headers, body = server.send(raw)
            except OSError as error:  # a time-out or a dropped connection
                failures.append("%s: no answer (%s)" % (what, error))
                continue
            if status != wanted:
                failures.append("%s: status %s, wanted %d" % (what, status, wanted))
            if secret and secret.encode() in body:
                failures.append("%s: the answer holds %r: %r" % (what, secret, body[:200]))
        status, headers, _ = server.get("/sub")
        if headers.get("location") != "/sub/":
            failures.append("a folder without its slash: sent to %r" % headers.get("location"))
        # The log: a request line with control characters arrives escaped.
        server.send(b"GET /\x1b]0;owned\x07\x1b[2J HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n")
        # Half-sent requests do not hold the server's threads: each
        # connection is dropped after a few idle seconds.
        idle = [socket.create_connection(("127.0.0.1", server.port), timeout=10)
                for _ in range(8)]
        for connection in idle:
            connection.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1")
        deadline = time.monotonic() + 30
        for connection in idle:
            connection.settimeout(max(0.1, deadline - time.monotonic()))
            try:
                left = connection.recv(100)
                if left and not left.startswith(b"HTTP/"):
                    failures.append("a half-sent request answered %r" % left)
            except socket.timeout:
                failures.append("a half-sent request: its connection still open after 30 s")
            connection.close()
        if server.get("/")[0] != 200:
            failures.append("after the half-sent requests the page is not served")
    finally:
        server.stop()
    text = log.read_text(errors="replace")
    if "\x1b" in text or "\x07" in text:
        failures.append("the log holds raw control characters: %r" % text[-300:])
    if "\\x1b" not in text:
        failures.append("the log does not show the escaped request line: %r" % text[-300:])
    if "Traceback" in text:
        failures.append("the log holds a traceback: %r" % text[-800:])
    return failures


def starting_group(scripts, tmp):
    failures = []
    page = fixture(tmp)
    taken = socket.socket()
    taken.bind(("127.0.0.1", 0))
    taken.listen(1)
    busy = str(taken.getsockname()[1])
    serve = [str(scripts / "serve-web.sh"), "--dir", str(page)]
    direct = [sys.executable, str(scripts / "serve_web.py")]
    # (what, command, text its one line must hold)
    cases = [
        ("a port in use", serve + [busy], "in use"),
        ("a port above 65535", serve + ["70000"], "65535"),
        ("a port that is no number", serve + ["80x"], "no port number"),
        ("a negative port", serve + ["-1"], "no port number"),
        ("two ports", serve + ["1", "2"], "usage"),
        ("a port above 65535, directly", direct + [str(page), "99999"], "65535"),
        ("a port in use, directly", direct + [str(page), busy], "in use"),
        ("no folder, directly", direct + [str(tmp / "nothing"), "0"], "no folder"),
        ("no arguments, directly", direct, "usage"),
    ]
    try:
        for what, command, text in cases:
            try:
                done = subprocess.run(command, capture_output=True, text=True, timeout=20)
            except subprocess.TimeoutExpired:
                failures.append("%s: still running after 20 s" % what)
                continue
            lines = done.stderr.splitlines()
            if done.returncode != 2 or len(lines) != 1 or text not in lines[0]:
                failures.append("%s: exit %d, standard error %r, wanted exit 2 and one line "
                                "with %r" % (what, done.returncode, done.stderr[-500:], text))
            if done.stdout:
                failures.append("%s: printed %r" % (what, done.stdout[:200]))
    finally:
        taken.close()
    return failures


def caching_group(scripts, tmp):
    failures = []
    page = fixture(tmp)
    server = Served(scripts, page, tmp / "server.log")
    try:
        # (what, path, Accept-Encoding, the bytes, whether they go gzipped)
        cases = [
            ("a script, gzip accepted", "/app.js", "gzip, deflate, br", SCRIPT, True),
            ("the page, gzip accepted", "/", "gzip", PAGE, True),
            ("a script, nothing accepted", "/app.js", None, SCRIPT, False),
            ("a script, gzip refused", "/app.js", "gzip;q=0, deflate", SCRIPT, False),
            ("a script, any encoding", "/app.js", "*", SCRIPT, True),
            ("a picture, gzip accepted", "/icon.png", "gzip", PICTURE, False),
        ]
        tags = {}
        for what, path, accept, data, gzipped in cases:
            headers = {"Accept_Encoding": accept} if accept else {}
            status, got, body = server.get(path, **headers)
            if status != 200:
                failures.append("%s: status %s" % (what, status))
                continue
            encoding = got.get("content-encoding")
            if got.get("content-length") != str(len(body)):
                failures.append("%s: Content-Length %r for %d bytes"
                                % (what, got.get("content-length"), len(body)))
            if gzipped:
                if encoding != "gzip":
                    failures.append("%s: Content-Encoding %r" % (what, encoding))
                    continue
                if len(body) >= len(data):
                    failures.append("%s: %d bytes gzipped for %d" % (what, len(body), len(data)))
                body = gzip.decompress(body)
            elif encoding:
                failures.append("%s: Content-Encoding %r" % (what, encoding))
            if body != data:
                failures.append("%s: not the file's bytes" % what)
            if path != "/icon.png" and got.get("vary", "").lower() != "accept-encoding":
                failures.append("%s: Vary %r" % (what, got.get("vary")))
            if got.get("cache-control") != "no-cache":
                failures.append("%s: Cache-Control %r" % (what, got.get("cache-control")))
            if not got.get("etag") or not got.get("last-modified"):
                failures.append("%s: no ETag or Last-Modified: %r" % (what, got))
            tags[what] = got.get("etag"), got.get("last-modified")
        plain, gzipped = tags.get("a script, nothing accepted"), tags.get("a script, gzip accepted")
        if plain and gzipped and plain[0] == gzipped[0]:
            failures.append("one ETag for the plain and the gzipped script: %s" % plain[0])
        # The same bytes gzipped twice: a tag a cache can rely on.
        again = server.get("/app.js", Accept_Encoding="gzip")
        if gzipped and (again[1].get("etag") != gzipped[0]):
            failures.append("the gzipped script's ETag changed: %s, %s" % (gzipped[0], again[1].get("etag")))
        if gzipped:
            # (what, headers of the repeat request, the status it must get)
            revalidations = [
                ("its ETag", {"If_None_Match": gzipped[0], "Accept_Encoding": "gzip"}, 304),
                ("its ETag, weak", {"If_None_Match": "W/" + gzipped[0], "Accept_Encoding": "gzip"}, 304),
                ("one of several ETags", {"If_None_Match": '"x", %s' % gzipped[0],
                                          "Accept_Encoding": "gzip"}, 304),
                ("the gzipped ETag, plain asked", {"If_None_Match": gzipped[0]}, 200),
                ("another ETag", {"If_None_Match": '"other"', "Accept_Encoding": "gzip"}, 200),
                ("its time", {"If_Modified_Since": gzipped[1]}, 304),
                ("an earlier time", {"If_Modified_Since": "Mon, 01 Jan 2001 00:00:00 GMT"}, 200),
                ("a time that is no time", {"If_Modified_Since": "yesterday"}, 200),
            ]
            for what, headers, wanted in revalidations:
                status, got, body = server.get("/app.js", **headers)
                if status != wanted:
                    failures.append("asked again with %s: status %s, wanted %d" % (what, status, wanted))
                if status == 304 and (body or got.get("etag") != (
                        gzipped[0] if "Accept_Encoding" in headers else plain[0])):
                    failures.append("asked again with %s: 304 with a body or another ETag" % what)
            # A changed file is a new version: a new tag and the new bytes.
            (page / "app.js").write_bytes(SCRIPT + b"var more = 2;\n")
            status, got, body = server.get("/app.js", If_None_Match=gzipped[0],
                                           Accept_Encoding="gzip")
            if status != 200 or gzip.decompress(body) != SCRIPT + b"var more = 2;\n":
                failures.append("a changed file asked again: status %s, not its new bytes" % status)
            elif got.get("etag") == gzipped[0]:
                failures.append("a changed file kept its ETag")
        status, got, body = server.send(b"HEAD /app.js HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n"
                                        b"Accept-Encoding: gzip\r\n\r\n")
        if status != 200 or body or got.get("content-encoding") != "gzip":
            failures.append("HEAD: status %s, %d bytes of body, %r" % (status, len(body), got))
    finally:
        server.stop()
    return failures


GROUPS = {"Requests": requests_group, "Starting": starting_group, "Caching": caching_group}


def main():
    args = arguments(__doc__, "serve_web_test.py: needs the scripts folder and a group (%s)"
                     % ", ".join(GROUPS), lambda a: len(a) == 2 and a[1] in GROUPS)
    if isinstance(args, int):
        return args
    with tempfile.TemporaryDirectory(prefix="serve-web-test-") as tmp:
        failures = GROUPS[args[1]](Path(args[0]), Path(tmp))
    return report(failures, "%s: all cases passed" % args[1])


if __name__ == "__main__":
    sys.exit(main())
