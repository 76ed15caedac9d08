#!/usr/bin/env python3
"""Serves a folder over HTTP on 127.0.0.1 and prints the address to open,
as soon as it listens (port 0: a free port, named in that line).

    serve_web.py DIR PORT

Only for this machine: it answers a request only when its Host header names
the address it listens on (127.0.0.1:PORT or localhost:PORT), so a page of
another site cannot reach it through a name that points here; it serves
only regular files inside DIR (a link out of it, a folder without an
index.html or a path it cannot read answers 404; a malformed one 400), and
drops a connection that sends nothing for a few seconds. Files go out
gzipped to a browser that accepts it, with validators (ETag, Last-Modified)
and "Cache-Control: no-cache", so a browser or service worker asks again
each time and gets 304 while a file has not changed.

Exit status 2 when it cannot start (a bad port, a port in use, no DIR).
"""
import email.utils
import gzip
import hashlib
import http.server
import os
import socket
import sys
import threading
import urllib.parse

IDLE_SECONDS = 5
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".css": "text/css; charset=utf-8", ".txt": "text/plain; charset=utf-8",
         ".md": "text/plain; charset=utf-8", ".json": "application/json",
         ".webmanifest": "application/manifest+json", ".wasm": "application/wasm",
         ".svg": "image/svg+xml", ".png": "image/png", ".ico": "image/x-icon",
         ".raw": "application/octet-stream"}
# Compressing these again gains nothing.
ALREADY_COMPRESSED = {".png", ".jpg", ".jpeg", ".gif", ".webp", ".gz", ".zip", ".woff2"}


def escaped(text):
    """text with control characters shown as escapes, fit for a terminal."""
    return "".join(c if c.isprintable() else "\\x%02x" % ord(c) if ord(c) < 0x100
                   else "\\u%04x" % ord(c) for c in text)


def accepts_gzip(header):
    """Whether an Accept-Encoding value allows gzip (a q of 0 refuses it)."""
    wanted = {}
    for item in (header or "").split(","):
        name, _, params = item.strip().partition(";")
        quality = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    quality = float(value)
                except ValueError:
                    quality = 0.0
        wanted[name.strip().lower()] = quality
    return wanted.get("gzip", wanted.get("x-gzip", wanted.get("*", 0.0))) > 0


class Files:
    """The served files' bytes, their gzipped form and their validators,
    read once per version of the file (size, time and inode)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.cache = {}

    def get(self, path, status):
        key = (status.st_size, status.st_mtime_ns, status.st_ino)
        with self.lock:
            entry = self.cache.get(path)
            if entry and entry["key"] == key:
                return entry
        with open(path, "rb") as f:
            data = f.read()
        tag = hashlib.sha256(data).hexdigest()[:20]
        entry = {"key": key, "data": data, "tag": tag, "gzip": None}
        if os.path.splitext(path)[1].lower() not in ALREADY_COMPRESSED:
            # mtime 0: the same bytes every time, so the ETag holds.
            entry["gzip"] = gzip.compress(data, compresslevel=9, mtime=0)
        with self.lock:
            self.cache[path] = entry
        return entry


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "Thalassor"
    sys_version = ""
    timeout = IDLE_SECONDS  # a connection that sends nothing is dropped

    def log_message(self, format, *args):
        sys.stderr.write("%s\n" % escaped(format % args))

    def do_GET(self):
        self.answer(body=True)

    def do_HEAD(self):
        self.answer(body=False)

    def host_allowed(self):
        hosts = self.headers.get_all("Host") or []
        return len(hosts) == 1 and hosts[0].strip().lower() in self.server.hosts

    def resolve(self):
        """The real path of the file the request names, or an HTTP status."""
        target = self.path
        if not target.startswith("/"):
            return 400
        path = urllib.parse.urlsplit(target).path
        try:
            path = urllib.parse.unquote(path, errors="strict")
        except UnicodeDecodeError:
            return 400
        if any(not c.isprintable() for c in path) or "\\" in path:
            return 400
        parts = [p for p in path.split("/") if p not in ("", ".")]
        if ".." in parts:
            return 400
        root = self.server.root
        wanted = os.path.realpath(os.path.join(root, *parts))
        if os.path.commonpath([root, wanted]) != root:
            return 404  # a link that leads out of the folder
        if os.path.isdir(wanted):
            if not path.endswith("/"):
                return ("redirect", "/" + "".join(p + "/" for p in parts))
            wanted = os.path.realpath(os.path.join(wanted, "index.html"))
            if os.path.commonpath([root, wanted]) != root:
                return 404
        return wanted

    def answer(self, body):
        if not self.host_allowed():
            self.send_error(421, "Not this server's address")
            return
        wanted = self.resolve()
        if isinstance(wanted, int):
            self.send_error(wanted)
            return
        if isinstance(wanted, tuple):
            self.send_response(301)
            self.send_header("Location", urllib.parse.quote(wanted[1]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        try:
            status = os.stat(wanted)
            if not os.path.isfile(wanted):
                raise FileNotFoundError(wanted)
            entry = self.server.files.get(wanted, status)
        except OSError:
            self.send_error(404)
            return
        compressed = entry["gzip"] is not None and accepts_gzip(self.headers.get("Accept-Encoding"))
        data = entry["gzip"] if compressed else entry["data"]
        # Each form has its own tag: a cache keeps them apart.
        tag = '"%s%s"' % (entry["tag"], "-gzip" if compressed else "")
        modified = email.utils.formatdate(int(status.st_mtime), usegmt=True)
        if self.not_modified(tag, int(status.st_mtime)):
            self.send_response(304)
            self.validators(tag, modified, entry)
            self.end_headers()
            return
        self.send_response(200)
        extension = os.path.splitext(wanted)[1].lower()
        self.send_header("Content-Type", TYPES.get(extension, "application/octet-stream"))
        if compressed:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(data)))
        self.validators(tag, modified, entry)
        self.end_headers()
        if body:
            self.wfile.write(data)

    def validators(self, tag, modified, entry):
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", modified)
        self.send_header("Cache-Control", "no-cache")
        if entry["gzip"] is not None:
            self.send_header("Vary", "Accept-Encoding")

    def not_modified(self, tag, mtime):
        match = self.headers.get("If-None-Match")
        if match is not None:
            tags = [t.strip() for t in match.split(",")]
            return "*" in tags or tag in [t[2:] if t.startswith("W/") else t for t in tags]
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                when = email.utils.parsedate_to_datetime(since).timestamp()
            except (TypeError, ValueError, IndexError, OverflowError):
                return False
            return mtime <= when
        return False


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, directory, port):
        self.root = os.path.realpath(directory)
        self.files = Files()
        super().__init__(("127.0.0.1", port), Handler)
        bound = self.server_address[1]
        self.hosts = {"127.0.0.1:%d" % bound, "localhost:%d" % bound}

    def handle_error(self, request, client_address):
        # A client gone mid-answer is its own business; anything else is
        # one line, not a traceback per connection.
        error = sys.exc_info()[1]
        if not isinstance(error, (ConnectionError, socket.timeout)):
            sys.stderr.write("serve_web.py: %s: %s\n" % (type(error).__name__, escaped(str(error))))


def fail(message):
    print("serve_web.py: %s" % message, file=sys.stderr)
    return 2


def main():
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) != 3:
        return fail("usage: serve_web.py DIR PORT (try --help)")
    directory, port = sys.argv[1], sys.argv[2]
    if not (port.isascii() and port.isdigit()) or int(port) > 65535:
        return fail("'%s' is no port number (0 to 65535)" % escaped(port))
    if not os.path.isdir(directory):
        return fail("%s is no folder" % escaped(directory))
    try:
        server = Server(directory, int(port))
    except OSError as error:
        return fail("cannot listen on 127.0.0.1:%s: %s" % (port, error.strerror or error))
    with server:
        print("Serving Thalassor at http://127.0.0.1:%d/" % server.server_address[1], flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
