#!/usr/bin/env python3
"""The local content service: plays the maker's content service and asset
host on 127.0.0.1 for `scripts/run.sh` and for the tests.

    content_service.py FOLDER [--canvas ID] [--key KEY] [--release-id ID]
                              [--number N|none] [--port N]

FOLDER is a character folder: a "delivery.json" whose media references are
file names relative to the folder, and those files. The first line on
stdout is "port N" once the service listens (the port is the system's
choice unless --port is given); the second is the API base URL.

  GET /v1/canvases/<canvas id>/delivery
      {"data": {"delivery": ..., "release_id": ..., "number": ...}}: each
      string inside "runtimeGraph" that names a file of the folder becomes
      an absolute URL /media/<content hash>/<file> on this server, with
      signature-like query parameters that change with every answer. With
      --canvas only that canvas is served (404 otherwise); with --key the
      request must carry "Authorization: Bearer KEY" (401 otherwise). Errors
      are {"error": {"message": ...}}.
  GET /media/<hash>/<file>?...   the file (of any release published so far)

Control, for the tests (GET, parameters in the query; answers "ok" unless
said otherwise):

  /_control/publish?folder=F&release_id=R&number=N|none
      a new release from folder F (default: the current folder); an explicit
      release id is also written into the delivery's "release.id"
  /_control/key?value=K            require this key ("value" absent: none)
  /_control/misbehave?path=P&kind=K[&times=N]&...
      requests for path P (a "*" in P matches any text) get:
        kind=status&status=C&body=json|html|empty[&message=M]
        kind=body[&status=C]&text=T     that body as it stands
        kind=big&bytes=N                N bytes of filler with status 200
        kind=truncate                   the real answer, cut after half
        kind=drip&chunk=N&interval=S    the real answer, N bytes every S s
        kind=delay&seconds=S            the real answer after S s
        kind=stall                      no answer until the client gives up
        kind=redirect&to=URL            302 to URL (a path: on this server)
      the next N requests only with times=N, every one without
  /_control/clear                  no more misbehaviour
  /_control/count?path=P           requests P has had (any query), as text
  /_control/headers?path=P         the last request for P: its request line and head
"""

import copy
import fnmatch
import hashlib
import hmac
import http.server
import json
import mimetypes
import os
import secrets
import sys
import threading
import time
import urllib.parse

DELIVERY_PATH = "/v1/canvases/"


class Release:
    def __init__(self, folder, release_id=None, number=1):
        self.folder = os.path.abspath(folder)
        with open(os.path.join(self.folder, "delivery.json"), "rb") as f:
            self.template = json.loads(f.read().decode("utf-8"))
        # Every file of the folder by its name relative to the folder, with
        # the hash of its bytes: a file with new content gets a new path.
        self.files = {}
        for top, _, names in os.walk(self.folder, followlinks=True):
            for name in names:
                path = os.path.join(top, name)
                relative = os.path.relpath(path, self.folder).replace(os.sep, "/")
                if relative == "delivery.json":
                    continue
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()[:16]
                self.files[relative] = (digest, path)
        if release_id is not None:
            if not isinstance(self.template.get("release"), dict):
                self.template["release"] = {}
            self.template["release"]["id"] = release_id
        else:
            found = self.template.get("release", {})
            release_id = str(found.get("id", "release-1")) if isinstance(found, dict) else "release-1"
        self.release_id = release_id
        self.number = number


class State:
    def __init__(self, release, canvas, key):
        self.lock = threading.Lock()
        self.release = release
        self.canvas = canvas
        self.key = key
        self.media = {}
        self.rules = []
        self.counts = {}
        self.heads = {}
        self.answers = 0
        self.secret = secrets.token_bytes(32)
        self.add_media(release)

    def add_media(self, release):
        for relative, (digest, path) in release.files.items():
            self.media["/media/%s/%s" % (digest, urllib.parse.quote(relative))] = path

    def rule_for(self, path):
        with self.lock:
            for rule in self.rules:
                if fnmatch.fnmatchcase(path, rule["path"]):
                    if rule["times"] is not None:
                        rule["times"] -= 1
                        if rule["times"] <= 0:
                            self.rules.remove(rule)
                    return rule
        return None


def error_body(message):
    return json.dumps({"error": {"message": message}}).encode()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    state = None
    base = ""

    def log_message(self, *args):
        pass

    def send(self, status, body, content_type="application/json", headers=(), length=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        return body

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        path, query = url.path, urllib.parse.parse_qs(url.query)
        if path.startswith("/_control/"):
            return self.control(path[len("/_control/"):], {k: v[-1] for k, v in query.items()})
        state = self.state
        with state.lock:
            state.counts[path] = state.counts.get(path, 0) + 1
            state.heads[path] = self.requestline + "\r\n" + str(self.headers)
        rule = state.rule_for(path)
        try:
            if rule is None:
                return self.finish_answer(self.normal(path))
            return self.misbehave(rule, path)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def finish_answer(self, body):
        self.wfile.write(body)

    def normal(self, path):
        """The head is sent here; the body is returned."""
        state = self.state
        if path.startswith(DELIVERY_PATH) and path.endswith("/delivery"):
            canvas = path[len(DELIVERY_PATH):-len("/delivery")]
            with state.lock:
                release, wanted_canvas, key = state.release, state.canvas, state.key
                state.answers += 1
                answer_number = state.answers
            if wanted_canvas is not None and canvas != wanted_canvas:
                return self.send(404, error_body("no canvas %s" % canvas))
            if key is not None and self.headers.get("Authorization") != "Bearer " + key:
                return self.send(401, error_body("the key is not valid for this canvas"))
            return self.send(200, self.delivery_answer(release, answer_number))
        with state.lock:
            local = state.media.get(path)
        if local is None:
            return self.send(404, error_body("no file at %s" % path))
        with open(local, "rb") as f:
            body = f.read()
        kind = mimetypes.guess_type(local)[0] or "application/octet-stream"
        return self.send(200, body, kind)

    def delivery_answer(self, release, answer_number):
        expires = int(time.time()) + 3600
        delivery = copy.deepcopy(release.template)

        def signed(relative):
            digest = release.files[relative][0]
            media_path = "/media/%s/%s" % (digest, urllib.parse.quote(relative))
            text = "%s|%d|%d" % (media_path, expires, answer_number)
            signature = hmac.new(self.state.secret, text.encode(), hashlib.sha256).hexdigest()
            return "%s%s?expires=%d&sig=%s" % (self.origin(), media_path, expires, signature)

        def rewrite(value):
            if isinstance(value, str):
                return signed(value) if value in release.files else value
            if isinstance(value, list):
                return [rewrite(v) for v in value]
            if isinstance(value, dict):
                return {k: rewrite(v) for k, v in value.items()}
            return value

        if "runtimeGraph" in delivery:
            delivery["runtimeGraph"] = rewrite(delivery["runtimeGraph"])
        data = {"delivery": delivery, "release_id": release.release_id}
        if release.number is not None:
            data["number"] = release.number
        return json.dumps({"data": data}).encode()

    def origin(self):
        return "http://127.0.0.1:%d" % self.server.server_address[1]

    def misbehave(self, rule, path):
        kind = rule["kind"]
        if kind == "status":
            status = int(rule.get("status", "500"))
            body = rule.get("body", "json")
            if body == "json":
                return self.finish_answer(self.send(status, error_body(rule.get("message", "failed"))))
            if body == "html":
                page = ("<html><body><h1>%d</h1><p>Something went wrong.</p></body></html>" % status).encode()
                return self.finish_answer(self.send(status, page, "text/html"))
            return self.finish_answer(self.send(status, b""))
        if kind == "body":
            text = rule.get("text", "").encode()
            return self.finish_answer(self.send(int(rule.get("status", "200")), text))
        if kind == "big":
            n = int(rule["bytes"])
            self.send(200, b"", length=n)
            block = b" " * 65536
            while n > 0:
                self.wfile.write(block[:min(n, len(block))])
                n -= min(n, len(block))
            return None
        if kind == "stall":
            return self.hold()
        if kind == "redirect":
            target = rule["to"]
            if target.startswith("/"):
                target = self.origin() + target
            return self.finish_answer(self.send(302, b"", headers=[("Location", target)]))
        if kind == "delay":
            time.sleep(float(rule.get("seconds", "1")))
            return self.finish_answer(self.normal(path))
        # The rest send the real answer in a particular way; its head goes
        # out as it is.
        body = self.normal(path)
        if kind == "truncate":
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            return None
        if kind == "drip":
            chunk = max(1, int(rule.get("chunk", "100")))
            interval = float(rule.get("interval", "0.1"))
            for i in range(0, len(body), chunk):
                self.wfile.write(body[i:i + chunk])
                self.wfile.flush()
                time.sleep(interval)
            return None
        return self.finish_answer(body)

    def hold(self, limit=120):
        self.connection.settimeout(limit)
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass

    def control(self, command, params):
        state = self.state
        if command == "publish":
            number = params.get("number", None)
            with state.lock:
                folder = params.get("folder", state.release.folder)
                if number is None:
                    number = state.release.number + 1 if state.release.number is not None else 1
                elif number == "none":
                    number = None
                else:
                    number = int(number)
            try:
                release = Release(folder, params.get("release_id"), number)
            except (OSError, ValueError) as e:
                return self.finish_answer(self.send(400, error_body(str(e))))
            with state.lock:
                state.release = release
                state.add_media(release)
            return self.finish_answer(self.send(200, b"ok", "text/plain"))
        if command == "key":
            with state.lock:
                state.key = params.get("value")
            return self.finish_answer(self.send(200, b"ok", "text/plain"))
        if command == "misbehave":
            rule = dict(params)
            rule["times"] = int(rule["times"]) if "times" in rule else None
            if "path" not in rule or "kind" not in rule:
                return self.finish_answer(self.send(400, error_body("path and kind are needed")))
            with state.lock:
                state.rules.append(rule)
            return self.finish_answer(self.send(200, b"ok", "text/plain"))
        if command == "clear":
            with state.lock:
                state.rules.clear()
            return self.finish_answer(self.send(200, b"ok", "text/plain"))
        if command == "count":
            with state.lock:
                n = state.counts.get(params.get("path", ""), 0)
            return self.finish_answer(self.send(200, str(n).encode(), "text/plain"))
        if command == "headers":
            with state.lock:
                head = state.heads.get(params.get("path", ""), "")
            return self.finish_answer(self.send(200, head.encode(), "text/plain"))
        return self.finish_answer(self.send(404, error_body("no such control")))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def option(args, name, default=None):
    if name in args:
        i = args.index(name)
        if i + 1 >= len(args):
            sys.exit("%s needs a value" % name)
        return args[i + 1]
    return default


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith("--"):
        sys.exit(__doc__)
    number = option(args, "--number", "1")
    release = Release(args[0], option(args, "--release-id"), None if number == "none" else int(number))
    Handler.state = State(release, option(args, "--canvas"), option(args, "--key"))
    server = Server(("127.0.0.1", int(option(args, "--port", "0"))), Handler)
    port = server.server_address[1]
    sys.stdout.write("port %d\nhttp://127.0.0.1:%d/v1\n" % (port, port))
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
