"""The commands of the stand-in server: parameter lists, token
policies and handlers working on the SQLite store."""
import base64
import binascii
import datetime
import re
import time
from dataclasses import dataclass, field

from .envelope import Dataset, EnvelopeError, Field, date_text_ok, float_text_ok, float_to_str, int_text_ok
from .restriction import RestrictionError, parse_restriction
from .store import CONTROL_WIEGETYP, KIND_BY_MODE, WIEGETYP_BY_MODE, weighing_barcode

APP_NAME = "ZERIRA"


class CmdError(EnvelopeError):
    pass


@dataclass
class Answer:
    content: list = field(default_factory=list)    # [(name, text)]
    dataset: Dataset = None


@dataclass
class Context:
    store: object
    claims: dict
    command: object          # envelope.Command


# ---------------------------------------------------------------- parameters
I, F, B, S = "integer", "float", "Boolean", "string"

# command -> list of alternative parameter lists [(name, kind)], each in the order the terminal sends
PARAMS = {
    "LoginAppServer": [[("User", S), ("Password", S), ("AppName", S)]],
    "GetvykUserList": [[("AppName", S), ("UserGroup", S)]],
    "Ping": [[], [("test", S)]],
    "PingDB": [[]],
    "GetPaKopfListe_Dormak": [[("Mode", I), ("Bereich", S)]],
    "DormakDoLagerbuchen": [[("PakIdNr", I), ("Mandant", S), ("Abgang", B), ("Zugang", B), ("Bereich", S)]],
    "GetPaPosListe_Dormak": [[("Mode", I), ("PakIdNr", I), ("LoIdNr", I), ("Bereich", S)]],
    "DormakPaPosLockUnlock": [[("PakIdNr", I), ("PapIdNr", I), ("WaagenName", S), ("Sperre", B)]],
    "DormakSavePpsPosDetail": [[("PakIdNr", I), ("PapIdNr", I), ("Mandant", S), ("Bereich", S), ("LzrIdnr", I),
                                ("LbsIdnr", I), ("Lagerplatz", I), ("ArtikelNr", S), ("Guid", S), ("Menge", F),
                                ("MengeKorrketur", F), ("LbsIdnr2", I), ("Tara", F), ("Status", I), ("Mode", I),
                                ("Barcode", S), ("Abgang", B)]],
    "DormakSavePpsPosKontrolle": [
        [("PakIdNr", I), ("PapdIdNr", I), ("Bereich", S)],
        [("PakIdNr", I), ("PapIdNr", I), ("LzrIdnr", I), ("LbsIdnr", I), ("Barcode", S), ("Lagerplatz", I),
         ("Menge", F), ("Mandant", S), ("ArtikelNr", S), ("Guid", S), ("Bereich", S)]],
    "DormakSetPpsKopfStatus": [[("PakIdNr", I), ("Bereich", S)]],
    "GetLagerbestandDetail": [[("LzrIdnr", I), ("Restriction", S)]],
    "DormakArtikelInfoBigBag": [[("ArtikelNr", S)]],
    "GetPaPosListeDetail_Dormak": [[("PakIdNr", I)]],
    "GetLagerOrtBestandList": [[("LoIdNr", I), ("RefreshData", B)]],
    "GetLagerPlaetzeFixList": [[("LoIdNr", I), ("ArtikelNr", S)]],
    "ArtikelManuellerAbgang": [[("LzrIdnr", I), ("LbsIdnr", I), ("Menge", F), ("LoIdNr", I), ("LpIdNr", I),
                                ("Mode", S)]],
    "ArtikelUmbuchung": [[("LzrIdnr", I), ("LbsIdnr", I), ("Menge", F), ("LoIdNrUmbuchen", I),
                          ("LpIdNrUmbuchen", I), ("LoIdNr", I), ("LpIdNr", I), ("Bestandsgenau", B), ("Mode", S)]],
    "LagerbestandKorrigieren": [[("LzrIdnr", I), ("LbsIdnr", I), ("Menge", F)]],
    "ReportFileListGet": [[("Gruppe", S), ("ClassKey", S), ("Name", S), ("ItemType", I), ("ReportAsBlob", B)]],
    "ReportFilePost": [[("mri_classkey", S), ("mri_name", S), ("mri_gruppe", S), ("mri_template", S)]],
}

# which token a command accepts: "user" (logged-in user), "minus1" (user -1 with application name),
# "internal" (user -1, no client, no application name)
TOKEN_POLICY = {name: ("user",) for name in PARAMS}
TOKEN_POLICY.update({
    "LoginAppServer": ("minus1",),
    "GetvykUserList": ("internal",),
    "Ping": ("user", "minus1"),
    "PingDB": ("minus1",),
    "ReportFileListGet": ("minus1",),
    "ReportFilePost": ("minus1",),
})


def check_params(cmd):
    """Match the parameters against the parameter lists of the command; return {name: value}."""
    alternatives = PARAMS[cmd.name]
    names = [n for n, _v in cmd.params]
    chosen = next((alt for alt in alternatives if [n for n, _k in alt] == names), None)
    if chosen is None:
        expected = " or ".join("(" + ", ".join(n for n, _k in alt) + ")" for alt in alternatives)
        raise CmdError("P01", "Parameters of %s must be %s in this order; got (%s)"
                       % (cmd.name, expected, ", ".join(names)))
    out = {}
    for (name, kind), (_n, value) in zip(chosen, cmd.params):
        out[name] = _convert(cmd, name, kind, value)
    return out


def _convert(cmd, name, kind, value):
    def bad(form):
        raise CmdError("P02", "Parameter %s: %r is not %s" % (name, value, form))
    if kind == B:
        if cmd.cmd_type == "JSON":
            if not isinstance(value, bool):
                bad("a JSON true or false")
            return value
        if value not in ("True", "False"):
            bad('"True" or "False"')
        return value == "True"
    if not isinstance(value, str):
        bad("a JSON string")
    if kind == I:
        if not int_text_ok(value):
            bad("a decimal integer")
        v = int(value)
        if not -2 ** 31 <= v < 2 ** 31:
            bad("a 32-bit integer")
        return v
    if kind == F:
        if not float_text_ok(value):
            bad('a number in the wire form ("." decimal point, no thousands separator, shortest form)')
        return float(value)
    if kind == "date":
        if not date_text_ok(value):
            bad("a date yyyy-mm-dd")
        return value
    return value


def check_token_policy(cmd_name, claims, store):
    """Raise CmdError when the (valid) token is not the kind this command is sent with."""
    uid, mandant, app, ttype = (claims.get("vykUserID"), claims.get("vykMandant"), claims.get("vykAppName"),
                                claims.get("vykTokenTyp"))
    reasons = []
    for kind in TOKEN_POLICY[cmd_name]:
        if ttype != 0:
            reasons.append("token type must be 0")
        elif kind == "internal":
            if uid == -1 and mandant == "" and app == "":
                return
            reasons.append("internal token (user -1, empty client and application name) expected")
        elif kind == "minus1":
            if uid == -1 and mandant == "" and app == APP_NAME:
                return
            reasons.append("token for user -1, empty client and application %s expected" % APP_NAME)
        elif kind == "user":
            # users with a negative id exist (they may enter weights by hand)
            if uid is not None and uid != 0 and mandant and app == APP_NAME and \
                    store.q1("SELECT 1 FROM users WHERE mu_idnr=?", (uid,)):
                return
            reasons.append("token of a known user with client and application %s expected" % APP_NAME)
    raise CmdError("T02", "Token not accepted for %s: %s" % (cmd_name, "; or ".join(reasons)))


# ---------------------------------------------------------------- helpers

def _f(name, ftype, size=0):
    return Field(name, ftype, size)


def _today():
    return datetime.date.today().isoformat()


def _order(ctx, pak_idnr, bereich=None):
    o = ctx.store.q1("SELECT * FROM orders WHERE pak_idnr=?", (pak_idnr,))
    if o is None:
        raise CmdError("D01", "Produktionsauftrag %d nicht gefunden" % pak_idnr)
    if bereich is not None and o["bereich"] != bereich:
        raise CmdError("D02", "Produktionsauftrag %d gehört nicht zum Bereich %s" % (pak_idnr, bereich))
    return o


def _open_order(ctx, pak_idnr, bereich):
    o = _order(ctx, pak_idnr, bereich)
    if o["posted"]:
        raise CmdError("D03", "Produktionsauftrag %d ist bereits gebucht" % pak_idnr)
    return o


def _position(ctx, pak_idnr, pap_idnr):
    p = ctx.store.q1("SELECT * FROM positions WHERE pap_idnr=?", (pap_idnr,))
    if p is None or p["pak_idnr"] != pak_idnr:
        raise CmdError("D04", "Position %d gehört nicht zum Auftrag %d" % (pap_idnr, pak_idnr))
    return p


def _stock_line(ctx, lzr, lbs):
    line = ctx.store.q1("SELECT * FROM stock_view WHERE lbsidnr=?", (lbs,))
    if line is None or line["lbs_lzr_idnr"] != lzr:
        raise CmdError("S01", "Bestand %d der LZR-ID %d nicht gefunden" % (lbs, lzr))
    return line


def _mandant(ctx, value):
    if value != ctx.claims.get("vykMandant"):
        raise CmdError("P03", "Mandant %r does not match the token's client" % value)


def _four_decimals(name, value):
    if round(value, 4) != value:
        raise CmdError("P02", "Parameter %s: more than 4 decimals" % name)


def _mode(value):
    if value not in KIND_BY_MODE:
        raise CmdError("P04", "Mode %d is no view mode (0..3)" % value)
    return value


def _post(ctx, kind, pak, line, menge):
    ctx.store.x("INSERT INTO postings (kind, pak_idnr, lbsidnr, lzr_idnr, artnr, menge, lp_idnr, user_id, zeit)"
                " VALUES (?,?,?,?,?,?,?,?,?)",
                (kind, pak, line["lbsidnr"], line["lbs_lzr_idnr"], line["lew_artnr"], menge, line["lbe_lp_idnr"],
                 ctx.claims.get("vykUserID"), time.time()))


def _n(v):
    return float_to_str(v)


# ---------------------------------------------------------------- log-in, users, pings

def cmd_login(ctx, p):
    if p["AppName"].upper() != APP_NAME:
        raise CmdError("L02", "Unbekannte Anwendung %s" % p["AppName"])
    # The terminal's user field types upper case: user codes compare without case.
    u = ctx.store.q1("SELECT * FROM users WHERE mu_kz=? COLLATE NOCASE", (p["User"],))
    if u is None or u["password"] != p["Password"]:
        raise CmdError("L01", "Benutzer oder Passwort ungültig")
    return Answer([("UserId", str(u["mu_idnr"])), ("UserName", u["mu_name"] or "")])


def cmd_user_list(ctx, p):
    if p["AppName"] != APP_NAME:
        raise CmdError("L02", "Unbekannte Anwendung %s" % p["AppName"])
    rows = ctx.store.q("SELECT mu_idnr, mu_kz, mu_name, mu_gruppe FROM users WHERE ?='' OR mu_gruppe=? "
                       "ORDER BY mu_idnr", (p["UserGroup"], p["UserGroup"]))
    fields = [_f("mu_idnr", "Integer"), _f("mu_kz", "String", 20), _f("mu_name", "String", 60),
              _f("mu_gruppe", "String", 20)]
    return Answer(dataset=Dataset(fields, [dict(r) for r in rows]))


def cmd_ping(ctx, p):
    return Answer([("Info", "Pong")] + ([("test", p["test"])] if "test" in p else []))


def cmd_ping_db(ctx, p):
    ctx.store.q1("SELECT 1")
    return Answer([("Info", "DB OK")])


# ---------------------------------------------------------------- orders

ORDER_FIELDS = [
    _f("pak_idnr", "Integer"), _f("pak_nr", "String", 20), _f("kw", "Integer"), _f("pak_datum", "Date"),
    _f("pak_artnr", "String", 20), _f("artbez", "String", 60), _f("art_einh", "String", 10),
    _f("pak_menge", "Float"), _f("allergen", "Boolean"), _f("artmerkmal", "String", 20),
    _f("pr__wt_ok", "Boolean"), _f("res_abf", "Boolean"), _f("res_misch", "Boolean"),
    _f("wiegung_a", "Integer"), _f("wiegung_b", "Integer"), _f("wiegung_c", "Integer"),
    _f("wiegung_bb", "Integer"), _f("status_wt_b", "Integer"), _f("status_wt_c", "Integer"),
    _f("status_wt_bb", "Integer"), _f("pak__ws_status", "Integer"), _f("art_status", "String", 2),
    _f("art__bio", "Boolean"), _f("art__ogt", "Boolean"), _f("art__haram", "Boolean"), _f("art__halal", "Boolean"),
    _f("art__futtermittel", "Boolean"), _f("pak_bereich", "String", 10), _f("vykguid", "String", 38),
]


def order_row(store, o):
    a = store.q1("SELECT * FROM articles WHERE artnr=?", (o["pak_artnr"],))
    counts = {k: 0 for k in ("A", "B", "C", "BB")}
    for r in store.q("SELECT kind, COUNT(*) AS n FROM positions WHERE pak_idnr=? GROUP BY kind", (o["pak_idnr"],)):
        counts[r["kind"]] = r["n"]
    allergen = store.q1("SELECT 1 FROM positions p JOIN articles a ON a.artnr=p.pap_artnr "
                        "WHERE p.pak_idnr=? AND a.allergen='A'", (o["pak_idnr"],)) is not None
    return {
        "pak_idnr": o["pak_idnr"], "pak_nr": o["pak_nr"],
        "kw": datetime.date.fromisoformat(o["pak_datum"]).isocalendar()[1], "pak_datum": o["pak_datum"],
        "pak_artnr": o["pak_artnr"], "artbez": a["artbez"] if a else "", "art_einh": a["art_einh"] if a else "",
        "pak_menge": o["pak_menge"], "allergen": allergen, "artmerkmal": a["artmerkmal"] if a else "",
        "pr__wt_ok": bool(o["pr__wt_ok"]), "res_abf": bool(o["res_abf"]), "res_misch": bool(o["res_misch"]),
        "wiegung_a": counts["A"], "wiegung_b": counts["B"], "wiegung_c": counts["C"], "wiegung_bb": counts["BB"],
        "status_wt_b": store.mode_status(o["pak_idnr"], ("B",)),
        "status_wt_c": store.mode_status(o["pak_idnr"], ("C",)),
        "status_wt_bb": store.mode_status(o["pak_idnr"], ("BB",)),
        "pak__ws_status": o["pak__ws_status"], "art_status": a["art_status"] if a else "",
        "art__bio": bool(a and a["art__bio"]), "art__ogt": bool(a and a["art__ogt"]),
        "art__haram": bool(a and a["art__haram"]), "art__halal": bool(a and a["art__halal"]),
        "art__futtermittel": bool(a and a["art__futtermittel"]),
        "pak_bereich": o["bereich"], "vykguid": o["vykguid"],
    }


def order_listed(row, mode):
    if row["pak__ws_status"] >= 4:
        return False
    if mode == 0:
        return row["wiegung_b"] > 0 and row["status_wt_b"] < 2
    if mode == 1:
        return row["wiegung_c"] > 0 and row["status_wt_c"] < 2
    if mode == 2:
        return not row["pr__wt_ok"]
    return row["wiegung_bb"] > 0 and row["status_wt_bb"] < 2


def cmd_order_list(ctx, p):
    mode = _mode(p["Mode"])
    rows = [order_row(ctx.store, o) for o in
            ctx.store.q("SELECT * FROM orders WHERE bereich=? ORDER BY pak_datum, pak_idnr", (p["Bereich"],))]
    return Answer(dataset=Dataset(ORDER_FIELDS, [r for r in rows if order_listed(r, mode)]))


# ---------------------------------------------------------------- positions

POS_FIELDS = [
    _f("pap_idnr", "Integer"), _f("pakidnr", "Integer"), _f("pap_pos", "Integer"), _f("pap_artnr", "String", 20),
    _f("artbez", "String", 60), _f("art_einh", "String", 10), _f("menge_wiegung", "Float"), _f("pap_menge", "Float"),
    _f("papd_menge", "Float"), _f("menge_wiegung_offen", "Float"), _f("al_bests", "Float"),
    _f("ch_wieget1", "Float"), _f("ch_wieget2", "Float"), _f("lp_idnr", "Integer"), _f("lp_kz", "String", 20),
    _f("pap__ws_status", "Integer"), _f("posguid", "String", 38), _f("anz_ge", "Integer"),
    _f("kontrolliert_anzahl", "Integer"), _f("kontrolliert", "Boolean"), _f("menge_kontrolle", "Float"),
    _f("allergen", "String", 1), _f("artmerkmal", "String", 20), _f("pap_wiegeart", "String", 2),
    _f("gesperrt_von", "String", 20),
]


def cmd_position_list(ctx, p):
    mode = _mode(p["Mode"])
    if p["PakIdNr"] <= 0:
        # no order: an empty list, as the label designer's sample load expects
        return Answer(dataset=Dataset(POS_FIELDS, []))
    _order(ctx, p["PakIdNr"], p["Bereich"])
    kinds = KIND_BY_MODE[mode]
    st = ctx.store
    rows = []
    for pos in st.q("SELECT * FROM positions WHERE pak_idnr=? AND kind IN (%s) ORDER BY pap_pos, pap_idnr"
                    % ",".join("?" * len(kinds)), (p["PakIdNr"],) + kinds):
        a = st.q1("SELECT * FROM articles WHERE artnr=?", (pos["pap_artnr"],))
        fix = st.q1("SELECT f.lp_idnr, s.lp_kz FROM fixed_places f JOIN storage_places s ON s.lp_idnr=f.lp_idnr "
                    "WHERE f.artnr=? AND f.lo_idnr=? ORDER BY f.rowid", (pos["pap_artnr"], p["LoIdNr"]))
        lock = st.q1("SELECT waagen_name FROM locks WHERE pap_idnr=?", (pos["pap_idnr"],))
        total = st.weighed_total(pos["pap_idnr"])
        controlled = st.controlled_containers(pos["pap_idnr"])
        rows.append({
            "pap_idnr": pos["pap_idnr"], "pakidnr": pos["pak_idnr"], "pap_pos": pos["pap_pos"],
            "pap_artnr": pos["pap_artnr"], "artbez": a["artbez"], "art_einh": a["art_einh"],
            "menge_wiegung": pos["menge_wiegung"], "pap_menge": pos["menge_wiegung"], "papd_menge": total,
            "menge_wiegung_offen": round(pos["menge_wiegung"] - total, 6), "al_bests": a["al_bests"],
            "ch_wieget1": a["ch_wieget1"], "ch_wieget2": a["ch_wieget2"],
            "lp_idnr": fix["lp_idnr"] if fix else 0, "lp_kz": fix["lp_kz"] if fix else "",
            "pap__ws_status": pos["pap__ws_status"], "posguid": pos["posguid"], "anz_ge": pos["anz_ge"],
            "kontrolliert_anzahl": controlled, "kontrolliert": controlled >= pos["anz_ge"] > 0,
            "menge_kontrolle": pos["anz_ge"] * a["al_bests"], "allergen": a["allergen"],
            "artmerkmal": a["artmerkmal"], "pap_wiegeart": pos["kind"],
            "gesperrt_von": lock["waagen_name"] if lock else "",
        })
    return Answer(dataset=Dataset(POS_FIELDS, rows))


def cmd_lock(ctx, p):
    st = ctx.store
    _order(ctx, p["PakIdNr"])
    _position(ctx, p["PakIdNr"], p["PapIdNr"])
    if not p["WaagenName"]:
        raise CmdError("P05", "WaagenName must not be empty")
    lock = st.q1("SELECT * FROM locks WHERE pap_idnr=?", (p["PapIdNr"],))
    total = _n(st.weighed_total(p["PapIdNr"]))
    if lock is not None and lock["waagen_name"] != p["WaagenName"]:
        text = ("Position wird bereits an Waage %s gewogen!" if p["Sperre"]
                else "Position ist von Waage %s gesperrt!") % lock["waagen_name"]
        return Answer([("Status", "1"), ("Info", text)])
    if p["Sperre"]:
        st.x("INSERT OR REPLACE INTO locks VALUES (?,?,?,?)",
             (p["PapIdNr"], p["WaagenName"], ctx.claims.get("vykUserID"), datetime.datetime.now().isoformat()))
    else:
        st.x("DELETE FROM locks WHERE pap_idnr=?", (p["PapIdNr"],))
    return Answer([("Status", "0"), ("Info", ""), ("MengeIst", total)])


def cmd_save_weighing(ctx, p):
    st = ctx.store
    _mandant(ctx, p["Mandant"])
    _open_order(ctx, p["PakIdNr"], p["Bereich"])
    pos = _position(ctx, p["PakIdNr"], p["PapIdNr"])
    mode = _mode(p["Mode"])
    if mode not in WIEGETYP_BY_MODE:
        raise CmdError("W01", "Im Modus Produktionskontrolle wird nicht gewogen")
    if pos["kind"] not in KIND_BY_MODE[mode]:
        raise CmdError("W02", "Position %d ist keine Position des Modus %d" % (pos["pap_idnr"], mode))
    if p["LbsIdnr2"] != p["LbsIdnr"]:
        raise CmdError("P06", "LbsIdnr2 must equal LbsIdnr")
    if p["Guid"] != pos["posguid"]:
        raise CmdError("W03", "Guid passt nicht zur Position %d" % pos["pap_idnr"])
    if p["ArtikelNr"] != pos["pap_artnr"]:
        raise CmdError("W04", "Artikel %s ist nicht der Artikel der Position" % p["ArtikelNr"])
    line = _stock_line(ctx, p["LzrIdnr"], p["LbsIdnr"])
    if line["lbe_lp_idnr"] != p["Lagerplatz"]:
        raise CmdError("S02", "Bestand %d liegt nicht auf Lagerplatz %d" % (p["LbsIdnr"], p["Lagerplatz"]))
    if line["lew_artnr"] != pos["pap_artnr"]:
        raise CmdError("S03", "LZR-ID %d ist nicht Artikel %s" % (p["LzrIdnr"], pos["pap_artnr"]))
    for name in ("Menge", "MengeKorrketur", "Tara"):
        _four_decimals(name, p[name])
    if p["Menge"] <= 0 or p["Tara"] < 0:
        raise CmdError("P07", "Menge must be above 0 and Tara not below 0")
    if p["Status"] not in (1, 2):
        raise CmdError("P08", "Status must be 1 or 2")
    cur = st.x("INSERT INTO weighings (papd_pak_idnr, papd_pap_idnr, papd_lzr_idnr, papd_lbs_idnr, papd_lp_idnr,"
               " papd_menge, papd_tara, papd_korrektur, papd_scan, papd_wiegetyp, papd_kontrolliert, papd_status,"
               " papd_user, papd_zeit) VALUES (?,?,?,?,?,?,?,?,?,?,0,?,?,?)",
               (p["PakIdNr"], p["PapIdNr"], p["LzrIdnr"], p["LbsIdnr"], p["Lagerplatz"], p["Menge"], p["Tara"],
                p["MengeKorrketur"], p["Barcode"], WIEGETYP_BY_MODE[mode], p["Status"],
                ctx.claims.get("vykUserID"), time.time()))
    papd = cur.lastrowid
    st.x("UPDATE weighings SET papd_barcode=? WHERE papd_idnr=?", (weighing_barcode(papd), papd))
    st.x("UPDATE stock SET menge_kom = menge_kom + ? WHERE lbsidnr=?", (p["Menge"], p["LbsIdnr"]))
    st.update_position_state(p["PapIdNr"])
    st.update_order_state(p["PakIdNr"])
    return Answer([("ResultId", str(papd)), ("MengeGesamt", _n(st.weighed_total(p["PapIdNr"])))])


def cmd_save_control(ctx, p):
    st = ctx.store
    _open_order(ctx, p["PakIdNr"], p["Bereich"])
    if "PapdIdNr" in p:
        w = st.q1("SELECT * FROM weighings WHERE papd_idnr=?", (p["PapdIdNr"],))
        if w is None or w["papd_pak_idnr"] != p["PakIdNr"] or w["papd_wiegetyp"] >= CONTROL_WIEGETYP:
            raise CmdError("K01", "Wiegung %d gehört nicht zum Auftrag %d" % (p["PapdIdNr"], p["PakIdNr"]))
        st.x("UPDATE weighings SET papd_kontrolliert=1 WHERE papd_idnr=?", (p["PapdIdNr"],))
        return Answer([("Status", str(st.update_order_state(p["PakIdNr"])))])
    _mandant(ctx, p["Mandant"])
    pos = _position(ctx, p["PakIdNr"], p["PapIdNr"])
    if pos["kind"] != "A":
        raise CmdError("K02", "Position %d ist keine Gebindeposition" % pos["pap_idnr"])
    if p["Guid"] != pos["posguid"] or p["ArtikelNr"] != pos["pap_artnr"]:
        raise CmdError("K03", "Guid oder Artikel passen nicht zur Position %d" % pos["pap_idnr"])
    if p["Barcode"][2:12] != "%010d" % p["LzrIdnr"] or not p["Barcode"].startswith("10"):
        raise CmdError("K04", "Barcode %s ist nicht die LZR-ID %d" % (p["Barcode"], p["LzrIdnr"]))
    line = _stock_line(ctx, p["LzrIdnr"], p["LbsIdnr"])
    if line["lbe_lp_idnr"] != p["Lagerplatz"] or line["lew_artnr"] != pos["pap_artnr"]:
        raise CmdError("S02", "Bestand %d passt nicht zu Lagerplatz oder Artikel" % p["LbsIdnr"])
    if st.q1("SELECT 1 FROM weighings WHERE papd_pak_idnr=? AND papd_barcode=? AND papd_wiegetyp=?",
             (p["PakIdNr"], p["Barcode"], CONTROL_WIEGETYP)):
        raise CmdError("K05", "Referenz und Stk-Id wurden schon erfasst!")
    if st.controlled_containers(pos["pap_idnr"]) >= pos["anz_ge"]:
        raise CmdError("K06", "Es wurden schon genug Gebinde erfasst!")
    if p["Menge"] <= 0:
        raise CmdError("P07", "Menge must be above 0")
    st.x("INSERT INTO weighings (papd_pak_idnr, papd_pap_idnr, papd_lzr_idnr, papd_lbs_idnr, papd_lp_idnr,"
         " papd_menge, papd_barcode, papd_scan, papd_wiegetyp, papd_kontrolliert, papd_status, papd_user, papd_zeit)"
         " VALUES (?,?,?,?,?,?,?,?,?,1,2,?,?)",
         (p["PakIdNr"], p["PapIdNr"], p["LzrIdnr"], p["LbsIdnr"], p["Lagerplatz"], p["Menge"], p["Barcode"],
          p["Barcode"], CONTROL_WIEGETYP, ctx.claims.get("vykUserID"), time.time()))
    st.x("UPDATE stock SET menge_kom = menge_kom + ? WHERE lbsidnr=?", (p["Menge"], p["LbsIdnr"]))
    st.update_position_state(pos["pap_idnr"])
    return Answer([("Status", str(st.update_order_state(p["PakIdNr"])))])


def cmd_order_status(ctx, p):
    _order(ctx, p["PakIdNr"], p["Bereich"])
    return Answer([("Status", str(ctx.store.update_order_state(p["PakIdNr"])))])


def cmd_post_order(ctx, p):
    st = ctx.store
    _mandant(ctx, p["Mandant"])
    o = _open_order(ctx, p["PakIdNr"], p["Bereich"])
    if st.update_order_state(p["PakIdNr"]) < 3:
        raise CmdError("B01", "Produktionsauftrag %d ist nicht vollständig gewogen" % p["PakIdNr"])
    content = []
    if p["Abgang"]:
        for w in st.q("SELECT * FROM weighings WHERE papd_pak_idnr=? AND papd_gebucht=0", (p["PakIdNr"],)):
            line = st.q1("SELECT * FROM stock WHERE lbsidnr=?", (w["papd_lbs_idnr"],))
            st.x("UPDATE stock SET menge_lbs_fv = menge_lbs_fv - ?, menge_kom = MAX(0, menge_kom - ?) "
                 "WHERE lbsidnr=?", (w["papd_menge"], w["papd_menge"], w["papd_lbs_idnr"]))
            st.x("UPDATE weighings SET papd_gebucht=1 WHERE papd_idnr=?", (w["papd_idnr"],))
            _post(ctx, "Abgang", p["PakIdNr"], line, -w["papd_menge"])
    if p["Zugang"]:
        place = st.q1("SELECT p.lp_idnr FROM storage_places p JOIN storage_locations l ON l.lo_idnr=p.lp_lo_idnr "
                      "ORDER BY (l.lo_kz<>'FW'), p.lp_idnr LIMIT 1")
        lzr = st.q1("SELECT COALESCE(MAX(lbs_lzr_idnr),1000000)+1 AS n FROM stock")["n"]
        lbs = st.q1("SELECT COALESCE(MAX(lbsidnr),0)+1 AS n FROM stock")["n"]
        date = (datetime.date.today() + datetime.timedelta(days=365)).isoformat()
        st.x("INSERT INTO stock VALUES (?,?,?,?,?,?,0)", (lbs, lzr, o["pak_artnr"], place["lp_idnr"], date,
                                                          o["pak_menge"]))
        _post(ctx, "Zugang", p["PakIdNr"], st.q1("SELECT * FROM stock WHERE lbsidnr=?", (lbs,)), o["pak_menge"])
        content.append(("ZugangLzrIdnr", str(lzr)))
    st.x("UPDATE orders SET posted=1 WHERE pak_idnr=?", (p["PakIdNr"],))
    st.x("DELETE FROM locks WHERE pap_idnr IN (SELECT pap_idnr FROM positions WHERE pak_idnr=?)", (p["PakIdNr"],))
    return Answer([("Status", str(st.update_order_state(p["PakIdNr"])))] + content)


# ---------------------------------------------------------------- stock

LBS_FIELDS = [
    _f("lbsidnr", "Integer"), _f("lbs_lzr_idnr", "Integer"), _f("lp_lo_idnr", "Integer"),
    _f("lbe_lp_idnr", "Integer"), _f("lp_kz", "String", 20), _f("lo_kz", "String", 10),
    _f("lew_artnr", "String", 20), _f("artbez", "String", 60), _f("art_einh", "String", 10),
    _f("lew_datum", "Date"), _f("menge_lbs_fv", "Float"), _f("menge_kom", "Float"),
]


def cmd_stock_detail(ctx, p):
    try:
        where, args = parse_restriction(p["Restriction"])
    except RestrictionError as e:
        raise CmdError("R01", "Restriction refused: %s" % e)
    st = ctx.store
    art = st.q1("SELECT lew_artnr FROM stock WHERE lbs_lzr_idnr=? ORDER BY lbsidnr LIMIT 1", (p["LzrIdnr"],))
    if art is None:
        return Answer(dataset=Dataset(LBS_FIELDS, []))
    # the scanned reference with all its lines, and the usable (not expired, free) lines of other
    # references of the same article, so that the terminal can find older lots
    sql = ("SELECT * FROM stock_view WHERE lew_artnr=? AND (lbs_lzr_idnr=? OR (lew_datum>=? AND "
           "menge_lbs_fv - menge_kom > 0)) AND " + where +
           " ORDER BY (lbs_lzr_idnr<>?), lew_datum, lbsidnr")
    rows = st.q(sql, [art["lew_artnr"], p["LzrIdnr"], _today()] + args + [p["LzrIdnr"]])
    return Answer(dataset=Dataset(LBS_FIELDS, [{f.name: r[f.name] for f in LBS_FIELDS} for r in rows]))


def cmd_bigbag_info(ctx, p):
    a = ctx.store.q1("SELECT * FROM articles WHERE artnr=?", (p["ArtikelNr"],))
    if a is None or a["bb_feinstrom"] is None:
        raise CmdError("D05", "Keine BigBag-Daten für Artikel %s" % p["ArtikelNr"])
    return Answer([("Bezeichnung1", a["artbez"]), ("Feinstrom", str(a["bb_feinstrom"])),
                   ("Grobstrom", str(a["bb_grobstrom"])), ("GF_Umschaltung", _n(a["bb_gf_umschaltung"])),
                   ("Nachlauf", _n(a["bb_nachlauf"]))])


DETAIL_FIELDS = [
    _f("papd_idnr", "Integer"), _f("papd_pak_idnr", "Integer"), _f("papd_pap_idnr", "Integer"),
    _f("papd_lzr_idnr", "Integer"), _f("papd_lbs_idnr", "Integer"), _f("papd_lp_idnr", "Integer"),
    _f("papd_menge", "Float"), _f("papd_tara", "Float"), _f("papd_korrektur", "Float"),
    _f("papd_barcode", "String", 40), _f("papd_wiegetyp", "Integer"), _f("papd_kontrolliert", "Boolean"),
    _f("papd_zeit", "DateTime"), _f("pak_nr", "String", 20), _f("pak_artnr", "String", 20),
    _f("pap_artnr", "String", 20), _f("artbez_kopf", "String", 60), _f("arteinh_kopf", "String", 10),
    _f("artbez_pos", "String", 60), _f("arteinh_pos", "String", 10), _f("ch_wieget1", "Float"),
    _f("ch_wieget2", "Float"), _f("menge_wiegung", "Float"), _f("lp_kz", "String", 20), _f("mu_kz", "String", 20),
]


def cmd_detail_list(ctx, p):
    if p["PakIdNr"] <= 0:
        return Answer(dataset=Dataset(DETAIL_FIELDS, []))
    _order(ctx, p["PakIdNr"])
    rows = ctx.store.q(
        "SELECT w.*, o.pak_nr, o.pak_artnr, p.pap_artnr, ak.artbez AS artbez_kopf, ak.art_einh AS arteinh_kopf,"
        " ap.artbez AS artbez_pos, ap.art_einh AS arteinh_pos, ap.ch_wieget1, ap.ch_wieget2, p.menge_wiegung,"
        " sp.lp_kz, u.mu_kz"
        " FROM weighings w JOIN orders o ON o.pak_idnr=w.papd_pak_idnr JOIN positions p ON p.pap_idnr=w.papd_pap_idnr"
        " LEFT JOIN articles ak ON ak.artnr=o.pak_artnr LEFT JOIN articles ap ON ap.artnr=p.pap_artnr"
        " LEFT JOIN storage_places sp ON sp.lp_idnr=w.papd_lp_idnr LEFT JOIN users u ON u.mu_idnr=w.papd_user"
        " WHERE w.papd_pak_idnr=? ORDER BY w.papd_idnr", (p["PakIdNr"],))
    out = []
    for r in rows:
        d = {f.name: r[f.name] for f in DETAIL_FIELDS}
        d["papd_kontrolliert"] = bool(d["papd_kontrolliert"])
        out.append(d)
    return Answer(dataset=Dataset(DETAIL_FIELDS, out))


PLACE_STOCK_FIELDS = [
    _f("lbs_lzr_idnr", "Integer"), _f("lbsidnr", "Integer"), _f("loidnr", "Integer"), _f("lpidnr", "Integer"),
    _f("artnr", "String", 20), _f("art_bez1", "String", 60), _f("art_bez2", "String", 60), _f("lo_kz", "String", 10),
    _f("lp_kz", "String", 20), _f("menge_lbs_fv", "Float"), _f("lew_datum", "Date"),
]


def _location(ctx, lo):
    if ctx.store.q1("SELECT 1 FROM storage_locations WHERE lo_idnr=?", (lo,)) is None:
        raise CmdError("D06", "Lagerort %d unbekannt" % lo)


def cmd_place_stock(ctx, p):
    _location(ctx, p["LoIdNr"])
    rows = ctx.store.q("SELECT * FROM stock_view WHERE lp_lo_idnr=? AND menge_lbs_fv>0 "
                       "ORDER BY lp_kz, lew_datum, lbsidnr", (p["LoIdNr"],))
    return Answer(dataset=Dataset(PLACE_STOCK_FIELDS, [{
        "lbs_lzr_idnr": r["lbs_lzr_idnr"], "lbsidnr": r["lbsidnr"], "loidnr": r["lp_lo_idnr"],
        "lpidnr": r["lbe_lp_idnr"], "artnr": r["lew_artnr"], "art_bez1": r["artbez"], "art_bez2": r["art_bez2"],
        "lo_kz": r["lo_kz"], "lp_kz": r["lp_kz"], "menge_lbs_fv": r["menge_lbs_fv"], "lew_datum": r["lew_datum"],
    } for r in rows]))


def cmd_fixed_places(ctx, p):
    _location(ctx, p["LoIdNr"])
    rows = ctx.store.q("SELECT f.lp_idnr, s.lp_kz, f.lo_idnr, f.artnr FROM fixed_places f "
                       "JOIN storage_places s ON s.lp_idnr=f.lp_idnr WHERE f.lo_idnr=? AND f.artnr=? "
                       "ORDER BY f.rowid", (p["LoIdNr"], p["ArtikelNr"]))
    fields = [_f("lp_idnr", "Integer"), _f("lp_kz", "String", 20), _f("lo_idnr", "Integer"), _f("artnr", "String", 20)]
    return Answer(dataset=Dataset(fields, [dict(r) for r in rows]))


def _source_line(ctx, p):
    line = _stock_line(ctx, p["LzrIdnr"], p["LbsIdnr"])
    if line["lp_lo_idnr"] != p["LoIdNr"] or line["lbe_lp_idnr"] != p["LpIdNr"]:
        raise CmdError("S02", "Bestand %d liegt nicht auf Lagerort %d / Lagerplatz %d"
                       % (p["LbsIdnr"], p["LoIdNr"], p["LpIdNr"]))
    if p["Mode"] != "Update":
        raise CmdError("P09", 'Mode must be "Update"')
    if p["Menge"] <= 0:
        raise CmdError("P07", "Menge must be above 0")
    return line


def cmd_manual_issue(ctx, p):
    line = _source_line(ctx, p)
    if p["Menge"] > line["menge_lbs_fv"] + 1e-9:
        raise CmdError("S04", "Menge %s übersteigt den Bestand %s" % (_n(p["Menge"]), _n(line["menge_lbs_fv"])))
    ctx.store.x("UPDATE stock SET menge_lbs_fv = menge_lbs_fv - ? WHERE lbsidnr=?", (p["Menge"], p["LbsIdnr"]))
    _post(ctx, "ManuellerAbgang", None, line, -p["Menge"])
    return Answer([("Info", "Abgang gebucht")])


def cmd_transfer(ctx, p):
    st = ctx.store
    line = _source_line(ctx, p)
    limit = line["menge_lbs_fv"] - (line["menge_kom"] if p["Bestandsgenau"] else 0)
    if p["Menge"] > limit + 1e-9:
        raise CmdError("S04", "Menge %s übersteigt den Bestand %s" % (_n(p["Menge"]), _n(limit)))
    target = st.q1("SELECT * FROM storage_places WHERE lp_idnr=?", (p["LpIdNrUmbuchen"],))
    # LoIdNrUmbuchen 0: the target place's own location (goods filled by hand
    # from a BigBag are rebooked to a configured place only)
    if target is None or (p["LoIdNrUmbuchen"] != 0 and target["lp_lo_idnr"] != p["LoIdNrUmbuchen"]):
        raise CmdError("S05", "Lagerplatz %d liegt nicht im Lagerort %d" % (p["LpIdNrUmbuchen"], p["LoIdNrUmbuchen"]))
    if target["lp_idnr"] == line["lbe_lp_idnr"]:
        raise CmdError("S06", "Quell- und Ziellagerplatz sind gleich")
    st.x("UPDATE stock SET menge_lbs_fv = menge_lbs_fv - ? WHERE lbsidnr=?", (p["Menge"], p["LbsIdnr"]))
    other = st.q1("SELECT lbsidnr FROM stock WHERE lbs_lzr_idnr=? AND lbe_lp_idnr=? AND lew_artnr=?",
                  (p["LzrIdnr"], target["lp_idnr"], line["lew_artnr"]))
    if other:
        new_id = other["lbsidnr"]
        st.x("UPDATE stock SET menge_lbs_fv = menge_lbs_fv + ? WHERE lbsidnr=?", (p["Menge"], new_id))
    else:
        new_id = st.q1("SELECT COALESCE(MAX(lbsidnr),0)+1 AS n FROM stock")["n"]
        st.x("INSERT INTO stock VALUES (?,?,?,?,?,?,0)", (new_id, p["LzrIdnr"], line["lew_artnr"],
                                                          target["lp_idnr"], line["lew_datum"], p["Menge"]))
    _post(ctx, "UmbuchungAb", None, line, -p["Menge"])
    _post(ctx, "UmbuchungZu", None, st.q1("SELECT * FROM stock WHERE lbsidnr=?", (new_id,)), p["Menge"])
    return Answer([("ResultId", str(new_id))])


def cmd_correct(ctx, p):
    line = _stock_line(ctx, p["LzrIdnr"], p["LbsIdnr"])
    if p["Menge"] < 0:
        raise CmdError("P07", "Menge must not be negative")
    # A correction adds its quantity to the batch's free stock (an overdose
    # booked onto the stock before the weighing takes it off again).
    ctx.store.x("UPDATE stock SET menge_lbs_fv = menge_lbs_fv + ? WHERE lbsidnr=?", (p["Menge"], p["LbsIdnr"]))
    _post(ctx, "Korrektur", None, line, p["Menge"])
    return Answer([("Info", "Bestand korrigiert")])


# ---------------------------------------------------------------- label templates

def cmd_report_list(ctx, p):
    def any_(v):
        return v in ("", "#")
    rows = ctx.store.q(
        "SELECT * FROM templates WHERE (? OR mri_gruppe=?) AND (? OR mri_classkey=?) AND (? OR mri_name=?) "
        "AND (?=0 OR mri_itemtype=?) ORDER BY mri_idnr",
        (any_(p["Gruppe"]), p["Gruppe"], any_(p["ClassKey"]), p["ClassKey"], any_(p["Name"]), p["Name"],
         p["ItemType"], p["ItemType"]))
    fields = [_f("mri_idnr", "Integer"), _f("mri_classkey", "String", 60), _f("mri_name", "String", 60),
              _f("mri_gruppe", "String", 60), _f("mri_itemtype", "Integer")]
    if p["ReportAsBlob"]:
        fields.append(_f("mri_template", "Blob"))
    out = []
    for r in rows:
        d = {k: r[k] for k in ("mri_idnr", "mri_classkey", "mri_name", "mri_gruppe", "mri_itemtype")}
        if p["ReportAsBlob"] and r["mri_template"]:
            d["mri_template"] = bytes(r["mri_template"])
        out.append(d)
    return Answer(dataset=Dataset(fields, out))


def cmd_report_post(ctx, p):
    if not p["mri_classkey"]:
        raise CmdError("P05", "mri_classkey must not be empty")
    b64 = p["mri_template"]
    if not re.fullmatch(r"(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?", b64):
        raise CmdError("P02", "mri_template must be Base64 on one line")
    try:
        data = base64.b64decode(b64, validate=True)
    except binascii.Error:
        raise CmdError("P02", "mri_template must be Base64 on one line")
    st = ctx.store
    r = st.q1("SELECT mri_idnr FROM templates WHERE mri_classkey=? AND mri_gruppe=? AND mri_name=?",
              (p["mri_classkey"], p["mri_gruppe"], p["mri_name"]))
    if r:
        st.x("UPDATE templates SET mri_template=? WHERE mri_idnr=?", (data, r["mri_idnr"]))
        rid = r["mri_idnr"]
    else:
        rid = st.x("INSERT INTO templates (mri_classkey, mri_name, mri_gruppe, mri_itemtype, mri_template) "
                   "VALUES (?,?,?,0,?)", (p["mri_classkey"], p["mri_name"], p["mri_gruppe"], data)).lastrowid
    return Answer([("ResultId", str(rid))])


HANDLERS = {
    "LoginAppServer": cmd_login,
    "GetvykUserList": cmd_user_list,
    "Ping": cmd_ping,
    "PingDB": cmd_ping_db,
    "GetPaKopfListe_Dormak": cmd_order_list,
    "DormakDoLagerbuchen": cmd_post_order,
    "GetPaPosListe_Dormak": cmd_position_list,
    "DormakPaPosLockUnlock": cmd_lock,
    "DormakSavePpsPosDetail": cmd_save_weighing,
    "DormakSavePpsPosKontrolle": cmd_save_control,
    "DormakSetPpsKopfStatus": cmd_order_status,
    "GetLagerbestandDetail": cmd_stock_detail,
    "DormakArtikelInfoBigBag": cmd_bigbag_info,
    "GetPaPosListeDetail_Dormak": cmd_detail_list,
    "GetLagerOrtBestandList": cmd_place_stock,
    "GetLagerPlaetzeFixList": cmd_fixed_places,
    "ArtikelManuellerAbgang": cmd_manual_issue,
    "ArtikelUmbuchung": cmd_transfer,
    "LagerbestandKorrigieren": cmd_correct,
    "ReportFileListGet": cmd_report_list,
    "ReportFilePost": cmd_report_post,
}
assert set(HANDLERS) == set(PARAMS)
