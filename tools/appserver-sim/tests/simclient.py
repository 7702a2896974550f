"""Test-side client: builds command envelopes and reads answers with
xml.etree, independently of the server's hand-written XML writer."""
import json
import os
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

SIM_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if SIM_DIR not in sys.path:
    sys.path.insert(0, SIM_DIR)

from simlib import tokens  # noqa: E402

SETTINGS = tokens.TokenSettings("Test12Key345", "appserver-sim-test", "{0F8FAD5B-D9CB-469F-A165-70867728950E}")
HEADERS = {"vykExeName": "vykPesoraDormak64", "vykExeVersion": "1.2.3.4", "Content-Type": "text/plain"}


class Sim:
    """One server process on free ports (HTTP and HTTPS)."""

    def __init__(self, *extra):
        self.tmp = tempfile.TemporaryDirectory(prefix="simtest-")
        port_file = os.path.join(self.tmp.name, "port")
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(SIM_DIR, "appserver_sim.py"), "--scheme", "both",
             "--signing-key", SETTINGS.signing_key, "--issuer", SETTINGS.issuer, "--user-guid", SETTINGS.user_guid,
             "--cert-dir", os.path.join(self.tmp.name, "certs"), "--port-file", port_file] + list(extra),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        lines = []
        while len(lines) < 3:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("server did not start: " + self.proc.stderr.read())
            lines.append(line.split())
        self.url = lines[0][1]
        self.https_url = lines[1][1]
        self.ca = lines[2][1]
        assert lines[0][0] == "LISTENING" and lines[2][0] == "CA"

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()
        self.proc.stderr.close()
        self.tmp.cleanup()

    # ---------------------------------------------------------------- control
    def control(self, method, path, payload=None):
        data = None if payload is None else json.dumps(payload).encode()
        req = urllib.request.Request(self.url + path, data=data, method=method)
        with urllib.request.urlopen(req, timeout=10) as r:
            return json.loads(r.read())

    def fault(self, **fields):
        return self.control("POST", "/_sim/faults", fields)

    def requests(self, command=None):
        return self.control("GET", "/_sim/requests" + ("?command=" + command if command else ""))

    def state(self, table):
        return self.control("GET", "/_sim/state/" + table)

    # ---------------------------------------------------------------- commands
    def raw(self, body, token, headers=None, url=None, context=None, timeout=10):
        h = dict(HEADERS)
        h.update(headers or {})
        if token is not None:
            h["Authorization"] = token
        req = urllib.request.Request((url or self.url) + "/", data=body, headers=h, method="POST")
        try:
            with urllib.request.urlopen(req, timeout=timeout, context=context) as r:
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.read()

    def cmd(self, name, params=(), token=None, options=(), **kw):
        if token is None:
            token = user_token()
        status, body = self.raw(xml_command(name, params, options), token, **kw)
        assert status == 200, (status, body)
        return parse_answer(body)


def user_token(user=1, mandant="M01", app="ZERIRA", **kw):
    return tokens.make_token(SETTINGS, user, mandant, app, **kw)


def minus1_token(**kw):
    return tokens.make_token(SETTINGS, -1, "", "ZERIRA", **kw)


def xml_command(name, params=(), options=()):
    root = ET.Element("vykDaten")
    ET.SubElement(root, "Cmd").text = name
    if options:
        opts = ET.SubElement(root, "CmdOptions")
        for o in options:
            ET.SubElement(opts, "CmdOption").text = o
    if params:
        pe = ET.SubElement(root, "Params")
        for n, v in params:
            ET.SubElement(pe, n).text = v
    ET.indent(root, "  ")
    return b'<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="utf-8")


class Answer:
    def __init__(self, ok, code, text, content, rows, fields):
        self.ok, self.code, self.text = ok, code, text
        self.content, self.rows, self.fields = content, rows, fields

    def __repr__(self):
        return "Answer(ok=%s, code=%r, text=%r, content=%r, rows=%d)" % (
            self.ok, self.code, self.text, self.content, len(self.rows or []))


def parse_answer(body):
    """Read an XML answer the way the terminal relies on it; typed dataset rows."""
    text = body.decode("utf-8")
    assert text[:6].upper() == "<?XML ", "answer must begin with the XML declaration"
    root = ET.fromstring(body)
    assert root.tag == "vykDaten"
    result = root.find("Result")
    assert result is not None, "no Result"
    if result.get("status", "").upper() != "OK":
        return Answer(False, result.findtext("errorCode", ""), result.findtext("errorText", ""), {}, None, None)
    content = {c.tag: (c.text or "") for c in result if len(c) == 0}
    rows = fields = None
    do = result.find("DataObject")
    if do is not None:
        fields = {}
        for f in do.find("FieldDefs"):
            assert f.tag == "Field"
            fields[f.findtext("Name")] = f.findtext("type")
            assert int(f.findtext("Nr")) == len(fields)
        rows = []
        for r in do.find("data"):
            assert r.tag == "row"
            row = {}
            for v in r:
                row[v.tag] = convert(fields[v.tag], v.text or "")
            rows.append(row)
    return Answer(True, "", "", content, rows, fields)


def convert(ftype, text):
    if ftype == "Integer":
        return int(text)
    if ftype == "Float":
        return float(text)
    if ftype == "Boolean":
        assert text in ("True", "False"), text
        return text == "True"
    if ftype == "Date":
        assert len(text) == 10 and text[4] == "-" and text[7] == "-", text
        return text
    if ftype == "DateTime":
        assert "T" in text and "." in text, text
        return text
    if ftype == "Blob":
        import base64
        return base64.b64decode(text)
    return text


def ssl_context(ca):
    return ssl.create_default_context(cafile=ca)


def wait_for(cond, timeout=5):
    end = time.time() + timeout
    while time.time() < end:
        if cond():
            return True
        time.sleep(0.05)
    return False
