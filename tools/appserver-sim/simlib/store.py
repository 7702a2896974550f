"""SQLite state of the stand-in server: schema, seeding from the fixture, queries.

All SQL is parameterised; the only SQL text built at run time is the WHERE
fragment of the restriction parser, which contains whitelisted column names
and "?" placeholders only.
"""
import datetime
import json
import re
import sqlite3
import threading
import uuid

SCHEMA = """
CREATE TABLE users (mu_idnr INTEGER PRIMARY KEY, mu_kz TEXT UNIQUE NOT NULL, mu_name TEXT,
                    mu_gruppe TEXT, password TEXT NOT NULL);
CREATE TABLE storage_locations (lo_idnr INTEGER PRIMARY KEY, lo_kz TEXT, lo_bez TEXT);
CREATE TABLE storage_places (lp_idnr INTEGER PRIMARY KEY, lp_lo_idnr INTEGER NOT NULL
                             REFERENCES storage_locations(lo_idnr), lp_kz TEXT);
CREATE TABLE articles (artnr TEXT PRIMARY KEY, artbez TEXT, art_bez2 TEXT, art_einh TEXT,
                       al_bests REAL DEFAULT 0, ch_wieget1 REAL DEFAULT 0, ch_wieget2 REAL DEFAULT 0,
                       allergen TEXT DEFAULT '', artmerkmal TEXT DEFAULT '', art_status TEXT DEFAULT '',
                       art__bio INTEGER DEFAULT 0, art__ogt INTEGER DEFAULT 0, art__haram INTEGER DEFAULT 0,
                       art__halal INTEGER DEFAULT 0, art__futtermittel INTEGER DEFAULT 0,
                       bb_feinstrom INTEGER, bb_grobstrom INTEGER, bb_gf_umschaltung REAL, bb_nachlauf REAL);
CREATE TABLE fixed_places (artnr TEXT, lo_idnr INTEGER, lp_idnr INTEGER);
CREATE TABLE orders (pak_idnr INTEGER PRIMARY KEY, pak_nr TEXT, bereich TEXT, pak_artnr TEXT,
                     pak_datum TEXT, pak_menge REAL, pr__wt_ok INTEGER, res_abf INTEGER, res_misch INTEGER,
                     pak__ws_status INTEGER DEFAULT 1, posted INTEGER DEFAULT 0, vykguid TEXT);
CREATE TABLE positions (pap_idnr INTEGER PRIMARY KEY, pak_idnr INTEGER NOT NULL REFERENCES orders(pak_idnr),
                        pap_pos INTEGER, kind TEXT NOT NULL, pap_artnr TEXT, menge_wiegung REAL DEFAULT 0,
                        anz_ge INTEGER DEFAULT 0, posguid TEXT, pap__ws_status INTEGER DEFAULT 0);
CREATE TABLE locks (pap_idnr INTEGER PRIMARY KEY, waagen_name TEXT NOT NULL, user_id INTEGER, since TEXT);
CREATE TABLE stock (lbsidnr INTEGER PRIMARY KEY, lbs_lzr_idnr INTEGER NOT NULL, lew_artnr TEXT NOT NULL,
                    lbe_lp_idnr INTEGER NOT NULL REFERENCES storage_places(lp_idnr), lew_datum TEXT,
                    menge_lbs_fv REAL DEFAULT 0, menge_kom REAL DEFAULT 0);
CREATE TABLE weighings (papd_idnr INTEGER PRIMARY KEY AUTOINCREMENT, papd_pak_idnr INTEGER, papd_pap_idnr INTEGER,
                        papd_lzr_idnr INTEGER, papd_lbs_idnr INTEGER, papd_lp_idnr INTEGER, papd_menge REAL,
                        papd_tara REAL DEFAULT 0, papd_korrektur REAL DEFAULT 0, papd_barcode TEXT,
                        papd_scan TEXT, papd_wiegetyp INTEGER, papd_kontrolliert INTEGER DEFAULT 0,
                        papd_status INTEGER, papd_user INTEGER, papd_zeit REAL, papd_gebucht INTEGER DEFAULT 0);
CREATE TABLE postings (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT, pak_idnr INTEGER, lbsidnr INTEGER,
                       lzr_idnr INTEGER, artnr TEXT, menge REAL, lp_idnr INTEGER, user_id INTEGER, zeit REAL);
CREATE TABLE templates (mri_idnr INTEGER PRIMARY KEY AUTOINCREMENT, mri_classkey TEXT, mri_name TEXT,
                        mri_gruppe TEXT, mri_itemtype INTEGER DEFAULT 0, mri_template BLOB);
CREATE VIEW stock_view AS
  SELECT s.lbsidnr, s.lbs_lzr_idnr, s.lew_artnr, s.lbe_lp_idnr, s.lew_datum, s.menge_lbs_fv, s.menge_kom,
         p.lp_lo_idnr, p.lp_kz, l.lo_kz, a.artbez, a.art_bez2, a.art_einh
  FROM stock s JOIN storage_places p ON p.lp_idnr = s.lbe_lp_idnr
       JOIN storage_locations l ON l.lo_idnr = p.lp_lo_idnr
       LEFT JOIN articles a ON a.artnr = s.lew_artnr;
"""

# tables that the control endpoint may dump
DUMPABLE = ("users_public", "storage_locations", "storage_places", "articles", "fixed_places", "orders",
            "positions", "locks", "stock", "weighings", "postings", "templates")

KIND_BY_MODE = {0: ("B",), 1: ("C",), 2: ("A", "B", "C", "BB"), 3: ("BB",)}
WEIGH_KINDS = ("B", "C", "BB")
WIEGETYP_BY_MODE = {0: 1, 1: 2, 3: 3}     # weighing type written for a saved weighing
CONTROL_WIEGETYP = 99


def resolve_date(text, today=None):
    if text is None:
        return None     # a stock line without a date (null in the answer)
    today = today or datetime.date.today()
    m = re.fullmatch(r"today(?:([+-])([0-9]+))?", text.strip())
    if m:
        n = int(m.group(2) or 0)
        return (today + datetime.timedelta(days=n if m.group(1) != "-" else -n)).isoformat()
    return datetime.date.fromisoformat(text).isoformat()


class Store:
    def __init__(self, db_path=":memory:", fixture_path=None):
        self.db_path = db_path
        self.fixture_path = fixture_path
        self.lock = threading.RLock()
        self.db = sqlite3.connect(db_path, check_same_thread=False, isolation_level=None)
        self.db.row_factory = sqlite3.Row
        self.db.execute("PRAGMA foreign_keys = ON")
        if not self._has_schema():
            self.reset()

    def _has_schema(self):
        r = self.db.execute("SELECT name FROM sqlite_master WHERE type='table' AND name='orders'").fetchone()
        return r is not None

    # ------------------------------------------------------------ seeding
    def reset(self):
        with self.lock:
            self.db.execute("PRAGMA foreign_keys = OFF")
            for (name, kind) in self.db.execute(
                    "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') "
                    "AND name NOT LIKE 'sqlite_%'").fetchall():
                # names come from sqlite_master itself, never from a request
                self.db.execute('DROP %s IF EXISTS "%s"' % ("VIEW" if kind == "view" else "TABLE", name))
            self.db.execute("PRAGMA foreign_keys = ON")
            self.db.executescript(SCHEMA)
            if self.fixture_path:
                with open(self.fixture_path, encoding="utf-8") as f:
                    self.seed(json.load(f))

    def seed(self, data):
        x = self.db.execute
        x("BEGIN")
        try:
            for u in data.get("users", []):
                x("INSERT INTO users VALUES (?,?,?,?,?)",
                  (u["mu_idnr"], u["mu_kz"], u.get("mu_name", ""), u.get("mu_gruppe", ""), u["password"]))
            for lo in data.get("storage_locations", []):
                x("INSERT INTO storage_locations VALUES (?,?,?)", (lo["lo_idnr"], lo["lo_kz"], lo.get("lo_bez", "")))
            for lp in data.get("storage_places", []):
                x("INSERT INTO storage_places VALUES (?,?,?)", (lp["lp_idnr"], lp["lp_lo_idnr"], lp["lp_kz"]))
            for a in data.get("articles", []):
                bb = a.get("bigbag") or {}
                x("INSERT INTO articles VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                  (a["artnr"], a.get("artbez", ""), a.get("art_bez2", ""), a.get("art_einh", "kg"),
                   a.get("al_bests", 0), a.get("ch_wieget1", 0), a.get("ch_wieget2", 0),
                   a.get("allergen", ""), a.get("artmerkmal", ""), a.get("art_status", ""),
                   int(a.get("art__bio", False)), int(a.get("art__ogt", False)), int(a.get("art__haram", False)),
                   int(a.get("art__halal", False)), int(a.get("art__futtermittel", False)),
                   bb.get("Feinstrom"), bb.get("Grobstrom"), bb.get("GF_Umschaltung"), bb.get("Nachlauf")))
            for fp in data.get("fixed_places", []):
                x("INSERT INTO fixed_places VALUES (?,?,?)", (fp["artnr"], fp["lo_idnr"], fp["lp_idnr"]))
            for s in data.get("stock", []):
                x("INSERT INTO stock VALUES (?,?,?,?,?,?,?)",
                  (s["lbsidnr"], s["lbs_lzr_idnr"], s["artnr"], s["lp_idnr"], resolve_date(s["lew_datum"]),
                   s.get("menge_lbs_fv", 0), s.get("menge_kom", 0)))
            for o in data.get("orders", []):
                x("INSERT INTO orders (pak_idnr, pak_nr, bereich, pak_artnr, pak_datum, pak_menge, pr__wt_ok,"
                  " res_abf, res_misch, vykguid) VALUES (?,?,?,?,?,?,?,?,?,?)",
                  (o["pak_idnr"], o.get("pak_nr", str(o["pak_idnr"])), str(o.get("bereich", "1")), o["pak_artnr"],
                   resolve_date(o.get("pak_datum", "today")), o.get("pak_menge", 0), int(o.get("pr__wt_ok", False)),
                   int(o.get("res_abf", False)), int(o.get("res_misch", False)), _guid()))
                for p in o.get("positions", []):
                    art = x("SELECT al_bests FROM articles WHERE artnr=?", (p["pap_artnr"],)).fetchone()
                    menge = p.get("menge_wiegung")
                    if menge is None and p["kind"] == "A":
                        menge = p.get("anz_ge", 0) * (art["al_bests"] if art else 0)
                    x("INSERT INTO positions VALUES (?,?,?,?,?,?,?,?,?)",
                      (p["pap_idnr"], o["pak_idnr"], p.get("pap_pos", 0), p["kind"], p["pap_artnr"], menge or 0,
                       p.get("anz_ge", 0), _guid(), 0))
                for w in o.get("weighings", []):
                    line = x("SELECT * FROM stock_view WHERE lbsidnr=?", (w["lbsidnr"],)).fetchone()
                    cur = x("INSERT INTO weighings (papd_pak_idnr, papd_pap_idnr, papd_lzr_idnr, papd_lbs_idnr,"
                            " papd_lp_idnr, papd_menge, papd_tara, papd_wiegetyp, papd_kontrolliert, papd_status,"
                            " papd_user, papd_zeit, papd_scan) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                            (o["pak_idnr"], w["pap_idnr"], line["lbs_lzr_idnr"], w["lbsidnr"], line["lbe_lp_idnr"],
                             w["menge"], w.get("tara", 0), w.get("kind", 1), int(w.get("kontrolliert", False)),
                             2, 1, datetime.datetime.now().timestamp(), ""))
                    x("UPDATE weighings SET papd_barcode=? WHERE papd_idnr=?",
                      (weighing_barcode(cur.lastrowid), cur.lastrowid))
                for p in o.get("positions", []):
                    self.update_position_state(p["pap_idnr"])
                self.update_order_state(o["pak_idnr"])
            for t in data.get("label_templates", []):
                x("INSERT INTO templates VALUES (?,?,?,?,?,?)",
                  (t.get("mri_idnr"), t["mri_classkey"], t.get("mri_name", ""), t.get("mri_gruppe", ""),
                   t.get("mri_itemtype", 0), template_bytes(t.get("mri_template", ""))))
            x("COMMIT")
        except Exception:
            x("ROLLBACK")
            raise

    # ------------------------------------------------------------ helpers
    def q(self, sql, args=()):
        return self.db.execute(sql, args).fetchall()

    def q1(self, sql, args=()):
        return self.db.execute(sql, args).fetchone()

    def x(self, sql, args=()):
        return self.db.execute(sql, args)

    def dump(self, table):
        if table not in DUMPABLE:
            raise KeyError(table)
        if table == "users_public":
            rows = self.q("SELECT mu_idnr, mu_kz, mu_name, mu_gruppe FROM users ORDER BY mu_idnr")
        else:
            # table name checked against the fixed list above
            rows = self.q('SELECT * FROM "%s"' % table)
        out = []
        for r in rows:
            d = dict(r)
            for k, v in d.items():
                if isinstance(v, bytes):
                    d[k] = v.decode("utf-8", "replace")
            out.append(d)
        return out

    # ------------------------------------------------------------ derived state
    def weighed_total(self, pap_idnr):
        r = self.q1("SELECT COALESCE(SUM(papd_menge),0) AS s FROM weighings WHERE papd_pap_idnr=? AND papd_wiegetyp<?",
                    (pap_idnr, CONTROL_WIEGETYP))
        return round(r["s"], 6)

    def controlled_containers(self, pap_idnr):
        return self.q1("SELECT COUNT(*) AS n FROM weighings WHERE papd_pap_idnr=? AND papd_wiegetyp=?",
                       (pap_idnr, CONTROL_WIEGETYP))["n"]

    def tolerance(self, pos):
        art = self.q1("SELECT ch_wieget1, ch_wieget2 FROM articles WHERE artnr=?", (pos["pap_artnr"],))
        need = pos["menge_wiegung"]
        p = (art["ch_wieget1"] if need > 0.1 else art["ch_wieget2"]) if art else 0
        w = need / 100.0 * p
        return need - w, need + w

    def update_position_state(self, pap_idnr):
        pos = self.q1("SELECT * FROM positions WHERE pap_idnr=?", (pap_idnr,))
        if pos["kind"] == "A":
            state = 2 if self.controlled_containers(pap_idnr) >= pos["anz_ge"] else (
                1 if self.controlled_containers(pap_idnr) else 0)
        else:
            total = self.weighed_total(pap_idnr)
            lo, _hi = self.tolerance(pos)
            state = 0 if total == 0 else (2 if total >= lo - 1e-9 else 1)
        self.x("UPDATE positions SET pap__ws_status=? WHERE pap_idnr=?", (state, pap_idnr))
        return state

    def mode_status(self, pak_idnr, kinds):
        """0 nothing weighed, 1 started, 2 every position of these kinds complete."""
        rows = self.q("SELECT pap__ws_status FROM positions WHERE pak_idnr=? AND kind IN (%s)"
                      % ",".join("?" * len(kinds)), (pak_idnr,) + tuple(kinds))
        if not rows:
            return 0
        if all(r[0] == 2 for r in rows):
            return 2
        return 1 if any(r[0] for r in rows) else 0

    def update_order_state(self, pak_idnr):
        """Order state: 1 open (weighings missing), 3 weighed, 4 posted."""
        o = self.q1("SELECT posted FROM orders WHERE pak_idnr=?", (pak_idnr,))
        if o["posted"]:
            state = 4
        else:
            n = self.q1("SELECT COUNT(*) AS n FROM positions WHERE pak_idnr=? AND kind IN ('B','C','BB')",
                        (pak_idnr,))["n"]
            state = 3 if n == 0 or self.mode_status(pak_idnr, WEIGH_KINDS) == 2 else 1
        self.x("UPDATE orders SET pak__ws_status=? WHERE pak_idnr=?", (state, pak_idnr))
        return state


def _guid():
    return "{%s}" % str(uuid.uuid4()).upper()


def template_bytes(template):
    """A label template of the fixture: text as it stands, or a JSON object
    (the terminal's label format) written out as UTF-8 JSON."""
    if isinstance(template, (dict, list)):
        return (json.dumps(template, indent=4, ensure_ascii=False) + "\n").encode("utf-8")
    return template.encode("utf-8")


def weighing_barcode(papd_idnr):
    """Weighing reference that the control step scans: "99" and ten digits."""
    return "99%010d" % papd_idnr
