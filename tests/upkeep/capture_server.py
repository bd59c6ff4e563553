#!/usr/bin/env python3
"""A local stand-in for PostHog's batch capture interface, for the tests.

    capture_server.py

Prints "port N" on the first line of stdout once it listens on 127.0.0.1.

  POST /batch/         kept with its Content-Type; answered as the mode says
  GET /_mode/MODE      sets how later posts are answered: a status code
                       ("200", "500"), "hang" (no answer until the client
                       gives up), "drip" (a 200 whose head and body come a
                       byte a second), "garbage" (bytes that are no HTTP)
  GET /_batches        every post so far, however it was answered, as a JSON
                       array of {"path", "content_type", "body", "status"}
                       (body as text, status the mode it met)
"""

import http.server
import json
import sys
import threading
import time

posts = []
mode = ["200"]
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = self.path.split("/")
        if len(parts) == 3 and parts[1] == "_mode":
            with lock:
                mode[0] = parts[2]
            return self.answer(200, b"ok")
        if self.path == "/_batches":
            with lock:
                body = json.dumps(posts).encode()
            return self.answer(200, body)
        return self.answer(404, b"unknown")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with lock:
            current = mode[0]
            posts.append({"path": self.path, "content_type": self.headers.get("Content-Type", ""),
                          "body": body.decode("utf-8", "replace"), "status": current})
        if current == "hang":
            self.connection.settimeout(120)
            try:
                while self.connection.recv(4096):
                    pass
            except OSError:
                pass
            return
        if current == "garbage":
            self.wfile.write(b"\x00\xffnot http at all\r\n\r\n")
            return
        if current == "drip":
            for byte in b"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok":
                try:
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
                except OSError:
                    return
                time.sleep(1)
            return
        self.answer(int(current), b"{\"status\":1}")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    sys.stdout.write("port %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
