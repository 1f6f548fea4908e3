"""Serves a built page folder on a free localhost port, gzipped as a web host would.

Every response is recorded (path, status, bytes sent), so a test can tell what a page fetched
and the figures can add up its transfer size.
"""
import gzip
import http.server
import os
import posixpath
import threading
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
    ".json": "application/json", ".data": "application/octet-stream", ".png": "image/png",
    ".txt": "text/plain; charset=utf-8", ".wav": "audio/wav", ".ogg": "audio/ogg",
    ".gltf": "model/gltf+json", ".glb": "model/gltf-binary", ".css": "text/css",
}
# Already compressed: sent as they are.
STORED = {".png", ".ogg", ".glb"}


class Server:
    def __init__(self, root, extra=None):
        """root: the folder served at /; extra: {url path: bytes} served beside it."""
        self.root = os.path.realpath(root)
        self.extra = dict(extra or {})
        self.log = []  # (path, status, bytes on the wire, gzipped)
        self._gz = {}
        self._lock = threading.Lock()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                outer._get(self)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}/"
        self._thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self._thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    def _file(self, path):
        """The bytes at url path, or None. Paths never leave the root."""
        if path in self.extra:
            return self.extra[path]
        rel = posixpath.normpath(urllib.parse.unquote(path)).lstrip("/")
        if rel in ("", "."):
            rel = "index.html"
        full = os.path.realpath(os.path.join(self.root, rel))
        if not (full == self.root or full.startswith(self.root + os.sep)) or \
                not os.path.isfile(full):
            return None
        with open(full, "rb") as f:
            return f.read()

    def _get(self, h):
        path = urllib.parse.urlsplit(h.path).path
        if path == "/favicon.ico":  # the browser asks on its own; none is needed
            h.send_response(204)
            h.send_header("Content-Length", "0")
            h.end_headers()
            return
        body = self._file(path)
        if body is None:
            h.send_response(404)
            h.send_header("Content-Length", "0")
            h.end_headers()
            with self._lock:
                self.log.append((path, 404, 0, False))
            return
        etag = '"%x-%x"' % (len(body), hash(body) & 0xFFFFFFFFFFFF)
        if h.headers.get("If-None-Match") == etag:
            h.send_response(304)
            h.send_header("ETag", etag)
            h.send_header("Content-Length", "0")
            h.end_headers()
            with self._lock:
                self.log.append((path, 304, 0, False))
            return
        ext = posixpath.splitext(path)[1].lower() or ".html"
        zipped = "gzip" in h.headers.get("Accept-Encoding", "") and ext not in STORED
        if zipped:
            with self._lock:
                key = (path, len(body), hash(body))
                if key not in self._gz:
                    self._gz[key] = gzip.compress(body, 6)
                body = self._gz[key]
        h.send_response(200)
        h.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        h.send_header("Content-Length", str(len(body)))
        h.send_header("Cache-Control", "no-cache")  # kept, but asked again (304) each load
        h.send_header("ETag", etag)
        if zipped:
            h.send_header("Content-Encoding", "gzip")
        h.end_headers()
        try:
            h.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            return
        with self._lock:
            self.log.append((path, 200, len(body), zipped))

    def mark(self):
        with self._lock:
            return len(self.log)

    def since(self, mark):
        with self._lock:
            return list(self.log[mark:])
