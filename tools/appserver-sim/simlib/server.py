"""HTTP(S) front of the stand-in server: command endpoint, request record,
scripted faults and the control endpoints under /_sim/."""
import http.server
import json
import os
import re
import socket
import sqlite3
import ssl
import subprocess
import threading
import time
import urllib.parse

from . import commands, envelope, tokens
from .envelope import EnvelopeError

MAX_BODY = 16 * 1024 * 1024
MAX_RECORDS = 10000
FAULT_KINDS = ("error", "http", "delay", "drop", "hang", "json", "bom", "malformed_dataset", "refuse_lock",
               "params", "cut", "bad_utf8", "late")


class SimState:
    """Everything the handler threads share; guarded by one lock."""

    def __init__(self, store, settings, leeway=0, fielddefs="always"):
        self.store = store
        self.settings = settings
        self.leeway = leeway
        self.fielddefs = fielddefs
        self.lock = threading.RLock()
        self.records = []
        self.seq = 0
        self.faults = []
        self.fault_seq = 0
        self.shutdown_hook = None

    # ------------------------------------------------------------ faults
    def add_fault(self, desc):
        if not isinstance(desc, dict):
            raise ValueError("a fault is a JSON object")
        kind = desc.get("kind")
        if kind not in FAULT_KINDS:
            raise ValueError("kind must be one of %s" % ", ".join(FAULT_KINDS))
        cmd = desc.get("command", "*")
        if cmd != "*" and cmd not in commands.PARAMS:
            raise ValueError("unknown command %r" % cmd)
        f = dict(desc)
        f["command"] = cmd
        f["count"] = int(desc.get("count", 1))      # -1: every time
        f["skip"] = int(desc.get("skip", 0))
        if kind == "http":
            f["status"] = int(desc.get("status", 500))
        if kind in ("delay", "hang", "cut", "late"):
            f["seconds"] = float(desc.get("seconds", {"delay": 2.0, "hang": 30.0, "cut": 0.0, "late": 2.0}[kind]))
        if kind == "malformed_dataset" and desc.get("variant", "bad_boolean") not in \
                ("bad_boolean", "bad_type", "no_dataobject"):
            raise ValueError("variant must be bad_boolean, bad_type or no_dataobject")
        if kind == "params" and not isinstance(desc.get("values"), dict):
            raise ValueError("params fault needs an object 'values'")
        with self.lock:
            self.fault_seq += 1
            f["id"] = self.fault_seq
            self.faults.append(f)
        return f

    def take_faults(self, cmd_name):
        """Faults that apply to this request (consumed), in the order they were added."""
        taken = []
        with self.lock:
            for f in list(self.faults):
                if f["command"] not in ("*", cmd_name):
                    continue
                if f["skip"] > 0:
                    f["skip"] -= 1
                    continue
                taken.append(dict(f))
                if f["count"] > 0:
                    f["count"] -= 1
                    if f["count"] == 0:
                        self.faults.remove(f)
        return taken

    # ------------------------------------------------------------ record
    def record(self, rec):
        with self.lock:
            self.seq += 1
            rec["seq"] = self.seq
            self.records.append(rec)
            del self.records[:-MAX_RECORDS]
        return rec

    def reset(self):
        with self.lock:
            self.store.reset()
            self.records.clear()
            self.faults.clear()


def _mask(params):
    return [[n, "***" if n.lower() == "password" else v] for n, v in params]


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "appserver-sim/1"
    protocol_version = "HTTP/1.1"

    # quiet by default; --verbose switches the access log on
    def log_message(self, fmt, *args):
        if getattr(self.server, "verbose", False):
            super().log_message(fmt, *args)

    @property
    def sim(self):
        return self.server.sim

    # ------------------------------------------------------------ plumbing
    def _read_body(self):
        length = self.headers.get("Content-Length")
        if length is None or not length.isdigit():
            return None
        n = int(length)
        if n > MAX_BODY:
            return None
        return self.rfile.read(n)

    def _send(self, status, body, ctype="application/xml; charset=utf-8"):
        data = body if isinstance(body, bytes) else body.encode("utf-8")
        self._record_pending()
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        # Head and body leave in one write: two small writes make the client's
        # delayed acknowledgement stall every answer by some 40 ms.
        self._headers_buffer.append(b"\r\n")
        self.wfile.write(b"".join(self._headers_buffer) + data)
        self._headers_buffer = []

    def _json(self, status, obj):
        self._send(status, json.dumps(obj, indent=1, ensure_ascii=False) + "\n", "application/json; charset=utf-8")

    # ------------------------------------------------------------ control endpoints
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        if url.path == "/_sim/health":
            return self._json(200, {"ok": True})
        if url.path == "/_sim/requests":
            since = int(q.get("since", "0") or 0)
            with self.sim.lock:
                recs = [r for r in self.sim.records if r["seq"] > since
                        and (not q.get("command") or r.get("command") == q["command"])]
            return self._json(200, recs)
        if url.path == "/_sim/faults":
            with self.sim.lock:
                return self._json(200, list(self.sim.faults))
        m = re.fullmatch(r"/_sim/state/([a-z_]+)", url.path)
        if m:
            try:
                with self.sim.store.lock:
                    return self._json(200, self.sim.store.dump(m.group(1)))
            except KeyError:
                return self._json(404, {"error": "unknown table"})
        self._json(404 if url.path.startswith("/_sim") else 405,
                   {"error": "POST command envelopes; control endpoints are under /_sim/"})

    def do_DELETE(self):
        if self.path == "/_sim/faults":
            with self.sim.lock:
                self.sim.faults.clear()
            return self._json(200, {"ok": True})
        self._json(404, {"error": "not found"})

    def _control_post(self, path, body):
        try:
            payload = json.loads(body.decode("utf-8")) if body else None
        except ValueError:
            return self._json(400, {"error": "body must be JSON"})
        if path == "/_sim/faults":
            try:
                descs = payload if isinstance(payload, list) else [payload]
                return self._json(200, [self.sim.add_fault(s) for s in descs])
            except (ValueError, TypeError) as e:
                return self._json(400, {"error": str(e)})
        if path == "/_sim/faults/clear":
            with self.sim.lock:
                self.sim.faults.clear()
            return self._json(200, {"ok": True})
        if path == "/_sim/requests/clear":
            with self.sim.lock:
                self.sim.records.clear()
            return self._json(200, {"ok": True})
        if path == "/_sim/reset":
            self.sim.reset()
            return self._json(200, {"ok": True})
        if path == "/_sim/seed":
            if not isinstance(payload, dict):
                return self._json(400, {"error": "body must be a JSON object in the fixture's form"})
            try:
                with self.sim.store.lock:
                    self.sim.store.seed(payload)
            except (KeyError, TypeError, ValueError, sqlite3.Error) as e:
                return self._json(400, {"error": "seed refused: %s" % e})
            return self._json(200, {"ok": True})
        if path == "/_sim/shutdown":
            self._json(200, {"ok": True})
            if self.sim.shutdown_hook:
                threading.Thread(target=self.sim.shutdown_hook, daemon=True).start()
            return None
        return self._json(404, {"error": "not found"})

    # ------------------------------------------------------------ commands
    def do_POST(self):
        body = self._read_body()
        if body is None:
            return self._json(411, {"error": "Content-Length required (at most %d bytes)" % MAX_BODY})
        path = urllib.parse.urlsplit(self.path).path
        if path.startswith("/_sim/"):
            return self._control_post(path, body)
        self._command(path, body)

    def _record_pending(self):
        """Records the command being answered before its answer leaves, so a client
        that asks for the record right after the answer always finds it."""
        rec, self._pending_record = getattr(self, "_pending_record", None), None
        if rec is not None:
            rec.setdefault("answer", {"status": "NONE"})
            self.sim.record(rec)

    def _command(self, path, body):
        rec = self._pending_record = {"time": time.time(), "path": path,
               "headers": {"vykExeName": self.headers.get("vykExeName"),
                           "vykExeVersion": self.headers.get("vykExeVersion"),
                           "Content-Type": self.headers.get("Content-Type")},
               "command": None, "cmd_type": None, "options": [], "params": [], "claims": {},
               "token_valid": False, "token_error": "", "faults": []}
        reply_json = body[:1] == b"{"
        try:
            cmd = envelope.parse_command(body)
            reply_json = cmd.cmd_type == "JSON"
            rec.update(command=cmd.name, cmd_type=cmd.cmd_type, options=cmd.options, params=_mask(cmd.params))
            faults = self.sim.take_faults(cmd.name)
            rec["faults"] = [f["kind"] for f in faults]
            if self._pre_faults(faults, rec):
                return
            self._check_headers()
            token = self.headers.get("Authorization", "")
            rec["claims"] = tokens.decode_unverified(token)
            check = tokens.check_token(self.sim.settings, token, leeway=self.sim.leeway)
            rec["token_valid"], rec["token_error"] = check.valid, check.info
            if not check.valid:
                raise EnvelopeError("T01", check.info)
            if cmd.name not in commands.HANDLERS:
                raise EnvelopeError("C07", "Unknown command %s" % cmd.name)
            params = commands.check_params(cmd)
            ctx = commands.Context(self.sim.store, check.claims, cmd)
            with self.sim.store.lock:       # one command at a time on the shared connection
                commands.check_token_policy(cmd.name, check.claims, self.sim.store)
                self.sim.store.x("BEGIN")
                try:
                    answer = commands.HANDLERS[cmd.name](ctx, params)
                    self.sim.store.x("COMMIT")
                except BaseException:
                    self.sim.store.x("ROLLBACK")
                    raise
            self._answer_ok(cmd, answer, faults, rec, reply_json)
        except EnvelopeError as e:
            rec["answer"] = {"status": "ERROR", "errorCode": e.code, "errorText": e.text}
            text = (envelope.answer_error_json if reply_json else envelope.answer_error_xml)(e.code, e.text)
            self._send(200, text, "application/json; charset=utf-8" if reply_json else
                       "application/xml; charset=utf-8")
        except Exception as e:          # a fault of the simulator itself: still a clear answer
            rec["answer"] = {"status": "ERROR", "errorCode": "X99", "errorText": "%s: %s" % (type(e).__name__, e)}
            self._send(200, envelope.answer_error_xml("X99", "Simulator error %s" % type(e).__name__))
        finally:
            self._record_pending()      # a request left without an answer

    def _check_headers(self):
        name = self.headers.get("vykExeName")
        if not name:
            raise EnvelopeError("H01", "Header vykExeName missing or empty")
        if "/" in name or "\\" in name:
            raise EnvelopeError("H01", "Header vykExeName must be a file name without folder")
        version = self.headers.get("vykExeVersion")
        if version is None:
            raise EnvelopeError("H02", "Header vykExeVersion missing")
        if version and not re.fullmatch(r"[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+", version):
            raise EnvelopeError("H02", "Header vykExeVersion must be four numbers joined by '.' or empty")

    def _pre_faults(self, faults, rec):
        """Faults that act before the command runs; True when the request is finished."""
        for f in faults:
            if f["kind"] in ("delay", "late"):
                time.sleep(f["seconds"])
        for f in faults:
            k = f["kind"]
            if k == "error":
                code, text = f.get("code", "F01"), f.get("text", "Simulated error")
                rec["answer"] = {"status": "ERROR", "errorCode": code, "errorText": text}
                self._send(200, envelope.answer_error_xml(code, text))
                return True
            if k == "http":
                rec["answer"] = {"status": "HTTP", "http_status": f["status"]}
                self._send(f["status"], f.get("body", "Simulated HTTP error %d" % f["status"]),
                           "text/plain; charset=utf-8")
                return True
            if k in ("drop", "hang"):
                rec["answer"] = {"status": "NONE", "fault": k}
                if k == "hang":
                    time.sleep(f["seconds"])
                self.close_connection = True
                try:
                    self.connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                return True
            if k == "refuse_lock" and rec["command"] == "DormakPaPosLockUnlock":
                text = f.get("text", "Position gesperrt durch Waage SIM")
                rec["answer"] = {"status": "OK", "content": [["Status", "1"], ["Info", text]]}
                self._send(200, envelope.answer_ok_xml(rec["command"], [("Status", "1"), ("Info", text)]))
                return True
        return False

    def _cut(self, seconds):
        """Closes the connection without an answer (after an optional wait)."""
        if seconds > 0:
            time.sleep(seconds)
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def _answer_ok(self, cmd, answer, faults, rec, reply_json):
        kinds = {f["kind"]: f for f in faults}
        lost = "cut" if "cut" in kinds else "late" if "late" in kinds else None
        if lost:
            # the command ran and its changes are stored; only the answer is lost
            # (a late one: the client has given up waiting long before)
            rec["answer"] = {"status": "NONE", "fault": lost}
            self._record_pending()
            self._cut(kinds["cut"]["seconds"] if lost == "cut" else 0)
            return
        content = list(answer.content)
        if "params" in kinds:
            # a null value drops that result value from the answer
            values = {k: (None if v is None else str(v)) for k, v in kinds["params"]["values"].items()}
            content = [(n, values.pop(n, t)) for n, t in content] + list(values.items())
            content = [(n, t) for n, t in content if t is not None]
        with_defs = self.sim.fielddefs == "always" or "coIncludeFieldDef" in cmd.options
        compact = "coForceVYKCompactFormat" in cmd.options
        if reply_json or "json" in kinds:
            text = envelope.answer_ok_json(cmd.name, content, answer.dataset, with_defs)
            ctype = "application/json; charset=utf-8"
        else:
            malformed = kinds["malformed_dataset"].get("variant", "bad_boolean") \
                if "malformed_dataset" in kinds else None
            text = envelope.answer_ok_xml(cmd.name, content, answer.dataset, with_defs, compact, malformed)
            ctype = "application/xml; charset=utf-8"
        data = text.encode("utf-8")
        if "bom" in kinds:
            data = envelope.BOM + data
        if "bad_utf8" in kinds:
            # a byte that is no UTF-8 at the end of the answer's first value
            start = data.find(b"<Result") if not (reply_json or "json" in kinds) else data.find(b'"Result"')
            end = data.find(b"</" if not (reply_json or "json" in kinds) else b'",', max(start, 0))
            pos = end if start >= 0 and end >= 0 else len(data) // 2
            data = data[:pos] + b"\xe4" + data[pos:]
        rec["answer"] = {"status": "OK", "content": [list(c) for c in content],
                         "rows": len(answer.dataset.rows) if answer.dataset is not None else None}
        self._send(200, data, ctype)


class SimHTTPServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # many asynchronous commands connect at once; the default backlog of 5 refuses them
    request_queue_size = 256

    def __init__(self, addr, sim, ssl_context=None, verbose=False):
        super().__init__(addr, Handler)
        self.sim = sim
        self.verbose = verbose
        self.ssl_context = ssl_context

    def finish_request(self, request, client_address):
        request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # the TLS handshake runs in the connection's own thread, never in the accept loop
        if self.ssl_context is not None:
            request.settimeout(30)
            try:
                request = self.ssl_context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
            request.settimeout(None)
        super().finish_request(request, client_address)


# ---------------------------------------------------------------- certificates

def make_certificates(cert_dir):
    """Make (or reuse) a CA and a server certificate for localhost/127.0.0.1 with openssl."""
    ca, ca_key = os.path.join(cert_dir, "ca.pem"), os.path.join(cert_dir, "ca.key")
    crt, key = os.path.join(cert_dir, "server.pem"), os.path.join(cert_dir, "server.key")
    if all(os.path.exists(p) for p in (ca, crt, key)):
        return ca, crt, key
    os.makedirs(cert_dir, exist_ok=True)
    ext = os.path.join(cert_dir, "server.ext")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]

    def run(args):
        subprocess.run(["openssl"] + args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    run(["req", "-x509"] + ec + ["-keyout", ca_key, "-out", ca, "-days", "30", "-subj", "/CN=appserver-sim test CA",
                                 "-addext", "basicConstraints=critical,CA:TRUE",
                                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    csr = os.path.join(cert_dir, "server.csr")
    run(["req"] + ec + ["-keyout", key, "-out", csr, "-subj", "/CN=localhost"])
    run(["x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", crt,
         "-days", "30", "-extfile", ext])
    for p in (key, ca_key):
        os.chmod(p, 0o600)
    return ca, crt, key


def ssl_context(crt, key):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(crt, key)
    return ctx
