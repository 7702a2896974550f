#!/usr/bin/env python3
"""Start and stop the stand-in server for CTest fixtures, the demo and by hand.

    run_fixture.py start --dir DIR [--scheme http|https|both] [--ini INI] [-- extra server options]
    run_fixture.py stop  --dir DIR

"start" launches appserver_sim.py in the background on free ports and waits until it
listens.  Files in DIR afterwards:
    port             the port (HTTPS port with --scheme https)
    urls             every listening URL, one per line (http first)
    pid              the server's process id
    sim.log          the server's stdout and stderr
    certs/ca.pem     CA file to trust (HTTPS only)
    terminal.ini     an ini file for the terminal and C++ tests: [Main] Server, Mandant, Bereich,
                     WaagenName, [Lagerbuchen] stores of the demo data, [Token] SigningKey, Issuer,
                     UserGuid (fresh random values unless --ini is given, whose [Token] is used)
"stop" asks the server to shut down (POST /_sim/shutdown) and, failing that, ends the
process whose id is in DIR/pid.
"""
import argparse
import json
import os
import secrets
import signal
import ssl
import string
import subprocess
import sys
import time
import urllib.request
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from simlib import tokens  # noqa: E402


def _alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def _read(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except OSError:
        return ""


def write_ini(path, settings, url):
    with open(path, "w") as f:
        f.write("[Main]\nServer=%s\nMandant=M01\nBereich=1\nWaagenName=B\n\n"
                "[Lagerbuchen]\nLagerortAbgang=1\nLagerortA=1\nLagerortB=2\nLagerortC=3\n\n"
                "[Token]\nSigningKey=%s\nIssuer=%s\nUserGuid=%s\n"
                % (url, settings.signing_key, settings.issuer, settings.user_guid))
    os.chmod(path, 0o600)


def start(args, extra):
    d = os.path.abspath(args.dir)
    os.makedirs(d, exist_ok=True)
    if _read(os.path.join(d, "pid")):
        stop(args)
    for name in ("port", "urls", "pid"):
        if os.path.exists(os.path.join(d, name)):
            os.remove(os.path.join(d, name))
    if args.ini:
        settings = tokens.settings_from_ini(args.ini).validate()
    else:
        alphabet = string.ascii_letters + string.digits
        settings = tokens.TokenSettings("".join(secrets.choice(alphabet) for _ in range(12)), "appserver-sim",
                                        "{%s}" % str(uuid.uuid4()).upper())
    ini = os.path.join(d, "terminal.ini")
    write_ini(ini, settings, "")
    cmd = [sys.executable, os.path.join(HERE, "appserver_sim.py"), "--ini", ini, "--scheme", args.scheme,
           "--port-file", os.path.join(d, "port"), "--url-file", os.path.join(d, "urls"),
           "--pid-file", os.path.join(d, "pid"), "--cert-dir", os.path.join(d, "certs")] + extra
    with open(os.path.join(d, "sim.log"), "w") as log:
        proc = subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                start_new_session=True)
    deadline = time.time() + args.timeout
    while time.time() < deadline:
        if _read(os.path.join(d, "port")):
            break
        if proc.poll() is not None:
            sys.stderr.write(_read(os.path.join(d, "sim.log")) + "\n")
            print("appserver-sim did not start (exit code %s)" % proc.returncode, file=sys.stderr)
            return 1
        time.sleep(0.05)
    else:
        proc.terminate()
        print("appserver-sim did not start within %s s" % args.timeout, file=sys.stderr)
        return 1
    urls = _read(os.path.join(d, "urls")).split()
    write_ini(ini, settings, urls[-1] if args.scheme == "https" else urls[0])
    for u in urls:
        print("LISTENING %s" % u)
    if args.scheme != "http":
        print("CA %s" % os.path.join(d, "certs", "ca.pem"))
    print("INI %s" % ini)
    return 0


def stop(args):
    d = os.path.abspath(args.dir)
    pid_text = _read(os.path.join(d, "pid"))
    if not pid_text:
        return 0
    pid = int(pid_text)
    urls = _read(os.path.join(d, "urls")).split()
    if urls:
        url = urls[0]
        ctx = None
        if url.startswith("https"):
            ctx = ssl.create_default_context(cafile=os.path.join(d, "certs", "ca.pem"))
        try:
            urllib.request.urlopen(urllib.request.Request(url + "/_sim/shutdown", data=b"{}", method="POST"),
                                   timeout=5, context=ctx).read()
        except OSError:
            pass
    for sig in (None, signal.SIGTERM, signal.SIGKILL):
        if sig is not None and _alive(pid):
            os.kill(pid, sig)
        deadline = time.time() + 5
        while time.time() < deadline and _alive(pid):
            time.sleep(0.05)
        if not _alive(pid):
            break
    if os.path.exists(os.path.join(d, "pid")):
        os.remove(os.path.join(d, "pid"))
    return 0


def main():
    argv = sys.argv[1:]
    extra = []
    if "--" in argv:
        i = argv.index("--")
        argv, extra = argv[:i], argv[i + 1:]
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("action", choices=("start", "stop"))
    ap.add_argument("--dir", required=True, help="state folder of this server instance")
    ap.add_argument("--scheme", choices=("http", "https", "both"), default="http")
    ap.add_argument("--ini", help="take the [Token] settings from this ini file")
    ap.add_argument("--timeout", type=float, default=30.0, help="seconds to wait for the start")
    args = ap.parse_args(argv)
    return start(args, extra) if args.action == "start" else stop(args)


if __name__ == "__main__":
    sys.exit(main())
