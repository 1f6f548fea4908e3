#!/usr/bin/env python3
"""Serves the browser build (build-web/) over HTTP, or HTTPS with --https.

A phone's browser gives device orientation and motion only to pages from HTTPS or localhost;
--https makes a self-signed certificate (kept in the build cache, GAZEHUB_WEB_CACHE or
~/.cache/gazehub-web, never in the served folder) for a phone on the same network, which then
has to accept it once.
"""
import argparse
import functools
import http.server
import os
import ssl
import subprocess
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".json": "application/json",
    }

    def send_head(self):
        # The build leaves NAME.gz beside the large files: sent as they are to a browser that
        # takes gzip (a phone on Wi-Fi fetches a third of the bytes).
        path = self.translate_path(self.path)
        gz = path + ".gz"
        if ("gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(path)
                and os.path.isfile(gz)):
            f = open(gz, "rb")
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            self.end_headers()
            return f
        return super().send_head()

    def end_headers(self):
        # Every build replaces the files under the same names: the browser asks each time.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def certificate(folder):
    cert = os.path.join(folder, "gazehub-web-cert.pem")
    key = os.path.join(folder, "gazehub-web-key.pem")
    if not (os.path.exists(cert) and os.path.exists(key)):
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "365",
             "-subj", "/CN=gazehub", "-keyout", key, "-out", cert],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def main():
    ap = argparse.ArgumentParser(prog="web.sh serve")
    ap.add_argument("--dir", required=True)
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--https", action="store_true", help="serve HTTPS with a self-signed certificate")
    a = ap.parse_args()
    if not os.path.exists(os.path.join(a.dir, "index.html")):
        sys.exit(f"web.sh serve: {a.dir}/index.html is missing; build it with scripts/web.sh")
    server = http.server.ThreadingHTTPServer(
        (a.host, a.port), functools.partial(Handler, directory=a.dir))
    scheme = "http"
    if a.https:
        cache = os.environ.get("GAZEHUB_WEB_CACHE") or os.path.expanduser("~/.cache/gazehub-web")
        os.makedirs(cache, exist_ok=True)
        cert, key = certificate(cache)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
        scheme = "https"
    print(f"web.sh serve: {scheme}://{a.host}:{a.port}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
