#!/usr/bin/env python3
"""Stand-in application server for the weighing terminal.

Serves the terminal's command envelopes over HTTP and/or HTTPS on 127.0.0.1,
checks headers, HS256 tokens and every command's parameters strictly, keeps
its state in SQLite seeded from a readable fixture, records every request and
lets tests script faults through the control endpoints under /_sim/ (see
README.md).  Standard library only; HTTPS needs the openssl command.

Once ready it prints "LISTENING <scheme>://127.0.0.1:<port>" per listener
(and "CA <path>" for HTTPS) on stdout.
"""
import argparse
import os
import signal
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from simlib import server, tokens  # noqa: E402
from simlib.store import Store  # noqa: E402


def parse_args(argv):
    ap = argparse.ArgumentParser(
        prog="appserver_sim.py",
        description="Stand-in application server for the weighing terminal (tests and demo).",
        epilog="Token settings come from --ini (section [Token]: SigningKey, Issuer, UserGuid; any letter case) "
               "and may be overridden one by one with --signing-key, --issuer, --user-guid. "
               "Control endpoints for tests: GET /_sim/health, GET /_sim/requests, POST /_sim/requests/clear, "
               "POST|GET|DELETE /_sim/faults, POST /_sim/reset, GET /_sim/state/<table>, POST /_sim/shutdown.")
    ap.add_argument("--ini", help="terminal ini file to read the [Token] settings from")
    ap.add_argument("--signing-key", help="shared HS256 signing key (12 letters/digits)")
    ap.add_argument("--issuer", help="token issuer (claim iss)")
    ap.add_argument("--user-guid", help="fixed user GUID in braces (claim vykGuid)")
    ap.add_argument("--scheme", choices=("http", "https", "both"), default="http",
                    help="which listener(s) to open (default http)")
    ap.add_argument("--port", type=int, default=0, help="HTTP port; 0 picks a free one (default)")
    ap.add_argument("--https-port", type=int, default=0, help="HTTPS port; 0 picks a free one (default)")
    ap.add_argument("--cert-dir", help="folder for the generated (or reused) CA and server certificate; "
                                       "default: a new temporary folder")
    ap.add_argument("--db", default=":memory:", help="SQLite file (default: in memory); an existing file "
                                                     "keeps its state, a new one is seeded from the fixture")
    ap.add_argument("--fixture", default=os.path.join(HERE, "demo-data.json"),
                    help="demo data to seed from (default: demo-data.json beside this script)")
    ap.add_argument("--port-file", help="write the port (HTTPS port with --scheme https) here once listening")
    ap.add_argument("--url-file", help="write every listening URL, one per line, here once listening")
    ap.add_argument("--pid-file", help="write the process id here")
    ap.add_argument("--leeway", type=int, default=0, help="seconds of clock skew allowed for exp/iat (default 0)")
    ap.add_argument("--fielddefs", choices=("always", "on-request"), default="always",
                    help="put field definitions into every answer dataset (default), or only when the command "
                         "asks with coIncludeFieldDef")
    ap.add_argument("--verbose", action="store_true", help="log each HTTP request on stderr")
    return ap.parse_args(argv)


def _write_atomic(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, path)


def load_settings(args):
    base = tokens.settings_from_ini(args.ini) if args.ini else tokens.TokenSettings("", "", "")
    s = tokens.TokenSettings(args.signing_key or base.signing_key, args.issuer or base.issuer,
                             args.user_guid or base.user_guid)
    return s.validate()


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        settings = load_settings(args)
    except (tokens.SettingsError, OSError) as e:
        print("appserver-sim: token settings: %s" % e, file=sys.stderr)
        return 2
    store = Store(args.db, args.fixture)
    sim = server.SimState(store, settings, leeway=args.leeway, fielddefs=args.fielddefs)

    servers = []
    if args.scheme in ("http", "both"):
        servers.append(("http", server.SimHTTPServer(("127.0.0.1", args.port), sim, verbose=args.verbose)))
    ca = None
    if args.scheme in ("https", "both"):
        cert_dir = args.cert_dir or tempfile.mkdtemp(prefix="appserver-sim-")
        try:
            ca, crt, key = server.make_certificates(cert_dir)
        except (OSError, Exception) as e:
            print("appserver-sim: making the certificate with openssl failed: %s" % e, file=sys.stderr)
            return 3
        servers.append(("https", server.SimHTTPServer(("127.0.0.1", args.https_port), sim,
                                                      server.ssl_context(crt, key), verbose=args.verbose)))

    stop = threading.Event()
    sim.shutdown_hook = stop.set
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    threads = []
    for _scheme, srv in servers:
        t = threading.Thread(target=srv.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True)
        t.start()
        threads.append(t)
    urls = ["%s://127.0.0.1:%d" % (scheme, srv.server_address[1]) for scheme, srv in servers]
    if args.pid_file:
        _write_atomic(args.pid_file, "%d\n" % os.getpid())
    if args.url_file:
        _write_atomic(args.url_file, "".join(u + "\n" for u in urls))
    if args.port_file:
        _write_atomic(args.port_file, "%d\n" % servers[-1 if args.scheme == "https" else 0][1].server_address[1])
    for u in urls:
        print("LISTENING %s" % u)
    if ca:
        print("CA %s" % ca)
    sys.stdout.flush()

    stop.wait()
    for _scheme, srv in servers:
        srv.shutdown()
        srv.server_close()
    for p in (args.pid_file, args.port_file, args.url_file):
        if p and os.path.exists(p):
            os.remove(p)
    return 0


if __name__ == "__main__":
    sys.exit(main())
