#!/usr/bin/env python3
"""A local HTTP server for the content tests, able to misbehave on request.

    test_server.py ROOT [--tls FOLDER]

Prints "port N" on the first line of stdout once it listens on 127.0.0.1.
With --tls it makes a test CA and a certificate for "localhost" in FOLDER
(ca.pem, server.pem, server.key; with the openssl command) and speaks HTTPS.

The first path segment picks the behaviour; the query is ignored, so fresh
signature parameters name the same thing:

  /files/REST          the file ROOT/REST
  /any/REST            200, "content of /any/REST" with its Content-Length
  /status/CODE/REST    that status, body "status CODE"
  /short/REST          Content-Length 100, then 40 bytes and the connection closes
  /empty/REST          200 with Content-Length 0
  /nolength/REST       200, body ended by closing the connection
  /drip/REST           2000 bytes with their length, sent 100 bytes at a time
  /stall/REST          no answer at all until the client gives up
  /stallbody/REST      head and 10 of 1000 bytes, then nothing
  /big/N/REST          N bytes with their length; /bigchunked/N/REST without
  /sized/N/REST        N bytes made from the path (sized_body), with their length
  /gate/NAME/REST      like /any, once /_open/NAME was asked for
  /redirect/REST       302 to /any/REST; /redirectfile/REST 302 to file:///etc/passwd;
                       /redirectstall/REST 302 to /stall/REST
  /echo/REST           the request's head as the body
  /_count/PATH         how many requests /PATH had (any query), as text
"""

import hashlib
import http.server
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

counts = {}
gates = {}
lock = threading.Lock()


def gate(name):
    with lock:
        return gates.setdefault(name, threading.Event())


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    root = "."

    def log_message(self, *args):
        pass

    def answer(self, status, body, length=None, headers=()):
        self.send_response(status)
        if length is not False:
            self.send_header("Content-Length", str(len(body) if length is None else length))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def wait_for_close(self, limit=120):
        # Holds the connection until the client drops it (or the limit).
        self.connection.settimeout(limit)
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass

    def do_GET(self):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        parts = path.split("/")
        kind = parts[1] if len(parts) > 1 else ""
        if kind == "_count":
            with lock:
                n = counts.get("/" + "/".join(parts[2:]), 0)
            return self.answer(200, str(n).encode())
        if kind == "_open":
            gate(parts[2]).set()
            return self.answer(200, b"open")
        with lock:
            counts[path] = counts.get(path, 0) + 1
        content = ("content of " + path).encode()
        if kind == "files":
            local = os.path.realpath(os.path.join(self.root, urllib.parse.unquote("/".join(parts[2:]))))
            if not local.startswith(os.path.realpath(self.root) + os.sep) or not os.path.isfile(local):
                return self.answer(404, b"no such file")
            with open(local, "rb") as f:
                return self.answer(200, f.read())
        if kind == "any":
            return self.answer(200, content)
        if kind == "status":
            code = int(parts[2])
            return self.answer(code, ("status %d" % code).encode())
        if kind == "short":
            return self.answer(200, content.ljust(40, b".")[:40], length=100)
        if kind == "empty":
            return self.answer(200, b"")
        if kind == "nolength":
            return self.answer(200, content, length=False)
        if kind == "drip":
            body = (content * 2000)[:2000]
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for i in range(0, len(body), 100):
                self.wfile.write(body[i:i + 100])
                self.wfile.flush()
                time.sleep(0.01)
            return
        if kind == "stall":
            return self.wait_for_close()
        if kind == "stallbody":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            return self.wait_for_close()
        if kind in ("big", "bigchunked"):
            n = int(parts[2])
            self.send_response(200)
            if kind == "big":
                self.send_header("Content-Length", str(n))
            self.end_headers()
            block = b"x" * 65536
            while n > 0:
                self.wfile.write(block[:min(n, len(block))])
                n -= min(n, len(block))
            return
        if kind == "gate":
            gate(parts[2]).wait(120)
            return self.answer(200, content)
        if kind == "sized":
            return self.answer(200, sized_body(path, int(parts[2])))
        if kind == "echo":
            return self.answer(200, str(self.headers).encode())
        if kind == "redirectfile":
            return self.answer(302, b"", headers=[("Location", "file:///etc/passwd")])
        if kind == "redirectstall":
            return self.answer(302, b"", headers=[("Location", "/stall/" + "/".join(parts[2:]))])
        if kind == "redirect":
            return self.answer(302, b"", headers=[("Location", "/any/" + "/".join(parts[2:]))])
        return self.answer(404, b"unknown")


def sized_body(path, n):
    """The body of /sized/N/REST: the hex SHA-256 of the path, repeated."""
    digest = hashlib.sha256(path.encode()).hexdigest().encode()
    return (digest * (n // len(digest) + 1))[:n]


def make_certificates(folder):
    def run(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Torva test CA",
        "-keyout", "ca.key", "-out", "ca.pem")
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", "server.key",
        "-out", "server.csr")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-days", "2", "-extfile", "server.ext", "-out", "server.pem")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    tls = None

    def get_request(self):
        sock, address = super().get_request()
        if self.tls:
            sock.settimeout(30)
            try:
                sock = self.tls.wrap_socket(sock, server_side=True)
            except (ssl.SSLError, OSError):
                sock.close()
                raise
            sock.settimeout(None)
        return sock, address


def main():
    Handler.root = sys.argv[1]
    server = Server(("127.0.0.1", 0), Handler)
    if "--tls" in sys.argv:
        folder = sys.argv[sys.argv.index("--tls") + 1]
        make_certificates(folder)
        server.tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        server.tls.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    sys.stdout.write("port %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
