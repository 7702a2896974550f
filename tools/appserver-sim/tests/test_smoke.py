"""Smoke tests of the stand-in application server (loopback only)."""
import base64
import json
import os
import sys
import unittest
import urllib.error

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simclient import Sim, minus1_token, parse_answer, ssl_context, tokens, user_token, wait_for, xml_command, SETTINGS  # noqa

RESTRICTION = "(lp_lo_idnr = 1 OR (lp_lo_idnr = 2 OR lp_lo_idnr = 3))"
INTERNAL = None  # set in setUpClass

# pos 50011: R1001 12.5 kg in order 5001 (B), lot 1000001 / lbs 1 on place 11


def weigh_params(guid, menge="1.25", lzr="1000001", lbs="1", place="11", mode="0", pap="50011", art="R1001"):
    return [("PakIdNr", "5001"), ("PapIdNr", pap), ("Mandant", "M01"), ("Bereich", "1"), ("LzrIdnr", lzr),
            ("LbsIdnr", lbs), ("Lagerplatz", place), ("ArtikelNr", art), ("Guid", guid), ("Menge", menge),
            ("MengeKorrketur", "0"), ("LbsIdnr2", lbs), ("Tara", "0.5"), ("Status", "1"), ("Mode", mode),
            ("Barcode", "10" + "%010d" % int(lzr)), ("Abgang", "True")]


class SimTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sim = Sim()

    @classmethod
    def tearDownClass(cls):
        cls.sim.close()

    def setUp(self):
        self.sim.control("POST", "/_sim/reset", {})

    def positions(self, mode="0", pak="5001"):
        a = self.sim.cmd("GetPaPosListe_Dormak", [("Mode", mode), ("PakIdNr", pak), ("LoIdNr", "1"),
                                                  ("Bereich", "1")])
        self.assertTrue(a.ok, a)
        return {r["pap_idnr"]: r for r in a.rows}

    def lbs(self, lbsidnr):
        return next(r for r in self.sim.state("stock") if r["lbsidnr"] == lbsidnr)

    # ------------------------------------------------------------------
    def test_every_command_answers_a_well_formed_envelope(self):
        s = self.sim
        internal = tokens.make_token(SETTINGS, -1, "", "")
        guid = self.positions()[50011]["posguid"]
        calls = [
            ("LoginAppServer", [("User", "demo"), ("Password", "demo"), ("AppName", "zerIRA")], minus1_token()),
            ("GetvykUserList", [("AppName", "ZERIRA"), ("UserGroup", "")], internal),
            ("Ping", [("test", "testvalue")], None),
            ("Ping", [], minus1_token()),
            ("PingDB", [], minus1_token()),
            ("GetPaKopfListe_Dormak", [("Mode", "0"), ("Bereich", "1")], None),
            ("GetPaPosListe_Dormak", [("Mode", "2"), ("PakIdNr", "5001"), ("LoIdNr", "1"), ("Bereich", "1")], None),
            ("GetLagerbestandDetail", [("LzrIdnr", "1000001"), ("Restriction", RESTRICTION)], None),
            ("DormakArtikelInfoBigBag", [("ArtikelNr", "R1006")], None),
            ("DormakPaPosLockUnlock", [("PakIdNr", "5001"), ("PapIdNr", "50011"), ("WaagenName", "B"),
                                       ("Sperre", "True")], None),
            ("DormakSavePpsPosDetail", weigh_params(guid), None),
            ("GetPaPosListeDetail_Dormak", [("PakIdNr", "5001")], None),
            ("DormakSavePpsPosKontrolle", [("PakIdNr", "5004"), ("PapdIdNr", "1"), ("Bereich", "1")], None),
            ("DormakSetPpsKopfStatus", [("PakIdNr", "5001"), ("Bereich", "1")], None),
            ("DormakDoLagerbuchen", [("PakIdNr", "5004"), ("Mandant", "M01"), ("Abgang", "True"),
                                     ("Zugang", "False"), ("Bereich", "1")], None),
            ("GetLagerOrtBestandList", [("LoIdNr", "1"), ("RefreshData", "True")], None),
            ("GetLagerPlaetzeFixList", [("LoIdNr", "1"), ("ArtikelNr", "R1001")], None),
            ("ArtikelManuellerAbgang", [("LzrIdnr", "1000050"), ("LbsIdnr", "50"), ("Menge", "10.5"),
                                        ("LoIdNr", "1"), ("LpIdNr", "15"), ("Mode", "Update")], None),
            ("ArtikelUmbuchung", [("LzrIdnr", "1000050"), ("LbsIdnr", "50"), ("Menge", "100"),
                                  ("LoIdNrUmbuchen", "1"), ("LpIdNrUmbuchen", "18"), ("LoIdNr", "1"),
                                  ("LpIdNr", "15"), ("Bestandsgenau", "True"), ("Mode", "Update")], None),
            ("LagerbestandKorrigieren", [("LzrIdnr", "1000060"), ("LbsIdnr", "60"), ("Menge", "990")], None),
            ("ReportFileListGet", [("Gruppe", "ET_PESORA"), ("ClassKey", ""), ("Name", "Etikett"),
                                   ("ItemType", "0"), ("ReportAsBlob", "True")], minus1_token()),
            ("ReportFilePost", [("mri_classkey", "DORMAK_WIEGE_ETIKETT"), ("mri_name", "Etikett"),
                                ("mri_gruppe", "ET_PESORA"),
                                ("mri_template", base64.b64encode("{\"x\":1}".encode()).decode())], minus1_token()),
        ]
        seen = set()
        for name, params, token in calls:
            with self.subTest(command=name):
                a = s.cmd(name, params, token=token, options=("coIncludeFieldDef",))
                self.assertTrue(a.ok, a)
                seen.add(name)
        from simlib.commands import PARAMS
        self.assertEqual(seen, set(PARAMS))
        # answers carry what the terminal reads
        login = s.cmd("LoginAppServer", calls[0][1], token=minus1_token())
        self.assertEqual(login.content["UserId"], "1")
        orders = s.cmd("GetPaKopfListe_Dormak", [("Mode", "2"), ("Bereich", "1")]).rows
        self.assertIn(5003, [o["pak_idnr"] for o in orders])
        self.assertNotIn(5004, [o["pak_idnr"] for o in orders])  # posted above
        self.assertNotIn(5006, [o["pak_idnr"] for o in orders])   # other area
        for mode in "0123":
            self.assertTrue(s.cmd("GetPaKopfListe_Dormak", [("Mode", mode), ("Bereich", "1")]).rows, mode)
        tpl = s.cmd("ReportFileListGet", calls[-2][1], token=minus1_token()).rows
        self.assertEqual(tpl[0]["mri_template"], b'{"x":1}')
        self.assertEqual({r["mri_classkey"] for r in tpl}, {"DORMAK_WIEGE_ETIKETT", "DORMAK_KONTROLL_ETIKETT"})

    def test_forged_expired_or_wrong_tokens_are_refused(self):
        s = self.sim
        ping = [("test", "testvalue")]
        cases = {
            "forged": tokens.make_token(SETTINGS, 1, "M01", "ZERIRA", key="Other1Key234"),
            "expired": user_token(now=0),
            "garbage": "not.a.token",
            "empty": "",
            "wrong guid": user_token(guid="{00000000-0000-0000-0000-000000000000}"),
            "bad type": user_token(token_type=3),
            "bearer prefix": "Bearer " + user_token(),
        }
        for what, tok in cases.items():
            with self.subTest(what):
                a = s.cmd("Ping", ping, token=tok)
                self.assertFalse(a.ok)
                self.assertEqual(a.code, "T01", a)
        # a valid token of the wrong kind for the command
        a = s.cmd("GetPaKopfListe_Dormak", [("Mode", "0"), ("Bereich", "1")], token=minus1_token())
        self.assertEqual((a.ok, a.code), (False, "T02"))
        a = s.cmd("GetPaKopfListe_Dormak", [("Mode", "0"), ("Bereich", "1")], token=user_token(user=99))
        self.assertEqual((a.ok, a.code), (False, "T02"))
        # headers
        status, body = s.raw(xml_command("Ping", ping), user_token(), headers={"vykExeName": ""})
        self.assertEqual(parse_answer(body).code, "H01")
        rec = s.requests("Ping")[-1]
        self.assertEqual(rec["headers"]["vykExeName"], "")

    def test_lock_is_refused_for_a_second_scale(self):
        s = self.sim
        lock = [("PakIdNr", "5001"), ("PapIdNr", "50012"), ("WaagenName", "B"), ("Sperre", "True")]
        a = s.cmd("DormakPaPosLockUnlock", lock)
        self.assertEqual(a.content["Status"], "0")
        self.assertEqual(a.content["MengeIst"], "0")
        b = s.cmd("DormakPaPosLockUnlock", lock[:2] + [("WaagenName", "C"), ("Sperre", "True")])
        self.assertTrue(b.ok)
        self.assertEqual(b.content["Status"], "1")
        self.assertIn("Waage B", b.content["Info"])
        s.cmd("DormakPaPosLockUnlock", lock[:3] + [("Sperre", "False")])
        c = s.cmd("DormakPaPosLockUnlock", lock[:2] + [("WaagenName", "C"), ("Sperre", "True")])
        self.assertEqual(c.content["Status"], "0")

    def test_saved_weighing_shows_in_next_loads(self):
        s = self.sim
        guid = self.positions()[50011]["posguid"]
        a = s.cmd("DormakSavePpsPosDetail", weigh_params(guid, menge="12.4"))
        self.assertTrue(a.ok, a)
        papd = int(a.content["ResultId"])
        self.assertEqual(a.content["MengeGesamt"], "12.4")
        detail = s.cmd("GetPaPosListeDetail_Dormak", [("PakIdNr", "5001")]).rows
        row = next(r for r in detail if r["papd_idnr"] == papd)
        self.assertEqual((row["papd_menge"], row["papd_wiegetyp"], row["papd_kontrolliert"]), (12.4, 1, False))
        self.assertEqual(row["papd_barcode"], "99%010d" % papd)
        pos = self.positions()[50011]
        self.assertEqual((pos["papd_menge"], pos["pap__ws_status"]), (12.4, 2))   # within 1 % of 12.5
        self.assertEqual(self.lbs(1)["menge_kom"], 12.4)
        # a wrong Guid, a wrong place, the wrong mode are refused
        self.assertEqual(s.cmd("DormakSavePpsPosDetail", weigh_params("{X}")).code, "W03")
        self.assertEqual(s.cmd("DormakSavePpsPosDetail", weigh_params(guid, place="12")).code, "S02")
        self.assertEqual(s.cmd("DormakSavePpsPosDetail", weigh_params(guid, mode="1")).code, "W02")
        self.assertEqual(s.cmd("DormakSetPpsKopfStatus", [("PakIdNr", "5001"), ("Bereich", "1")])
                         .content["Status"], "1")

    def test_stock_postings_change_the_stock(self):
        s = self.sim
        before = self.lbs(50)["menge_lbs_fv"]
        s.cmd("ArtikelManuellerAbgang", [("LzrIdnr", "1000050"), ("LbsIdnr", "50"), ("Menge", "10.5"),
                                         ("LoIdNr", "1"), ("LpIdNr", "15"), ("Mode", "Update")])
        self.assertEqual(self.lbs(50)["menge_lbs_fv"], before - 10.5)
        # order 5004 is weighed: control one weighing, post it, stock goes down by the weighed quantities
        a = s.cmd("DormakSavePpsPosKontrolle", [("PakIdNr", "5004"), ("PapdIdNr", "1"), ("Bereich", "1")])
        self.assertEqual(a.content["Status"], "3")
        fv30 = self.lbs(30)["menge_lbs_fv"]
        p = s.cmd("DormakDoLagerbuchen", [("PakIdNr", "5004"), ("Mandant", "M01"), ("Abgang", "True"),
                                          ("Zugang", "True"), ("Bereich", "1")])
        self.assertTrue(p.ok, p)
        self.assertEqual(p.content["Status"], "4")
        self.assertAlmostEqual(self.lbs(30)["menge_lbs_fv"], fv30 - 2.01)
        self.assertAlmostEqual(self.lbs(30)["menge_kom"], 0)
        new = s.cmd("GetLagerOrtBestandList", [("LoIdNr", "9"), ("RefreshData", "True")]).rows
        self.assertEqual([(r["artnr"], r["menge_lbs_fv"]) for r in new], [("P2004", 500.0)])
        again = s.cmd("DormakDoLagerbuchen", [("PakIdNr", "5004"), ("Mandant", "M01"), ("Abgang", "True"),
                                              ("Zugang", "True"), ("Bereich", "1")])
        self.assertEqual((again.ok, again.code), (False, "D03"))
        open_order = s.cmd("DormakDoLagerbuchen", [("PakIdNr", "5001"), ("Mandant", "M01"), ("Abgang", "True"),
                                                   ("Zugang", "True"), ("Bereich", "1")])
        self.assertEqual((open_order.ok, open_order.code), (False, "B01"))

    def test_order_without_control_is_weighed_through(self):
        s = self.sim
        pos = self.positions(pak="5002")
        for pap, art, lzr, lbs, place, menge in [(50021, "R1001", "1000001", "1", "11", "2"),
                                                 (50022, "R1004", "1000030", "30", "14", "1.26")]:
            params = weigh_params(pos[pap]["posguid"], menge, lzr, lbs, place, "0", str(pap), art)
            params[0] = ("PakIdNr", "5002")
            self.assertTrue(s.cmd("DormakSavePpsPosDetail", params).ok)
        status = s.cmd("DormakSetPpsKopfStatus", [("PakIdNr", "5002"), ("Bereich", "1")]).content["Status"]
        self.assertEqual(status, "3")
        for r in s.cmd("GetPaPosListeDetail_Dormak", [("PakIdNr", "5002")]).rows:
            s.cmd("DormakSavePpsPosKontrolle", [("PakIdNr", "5002"), ("PapdIdNr", str(r["papd_idnr"])),
                                                ("Bereich", "1")])
        p = s.cmd("DormakDoLagerbuchen", [("PakIdNr", "5002"), ("Mandant", "M01"), ("Abgang", "True"),
                                          ("Zugang", "True"), ("Bereich", "1")])
        self.assertEqual(p.content["Status"], "4")
        self.assertEqual(self.lbs(1)["menge_lbs_fv"], 198)
        orders = s.cmd("GetPaKopfListe_Dormak", [("Mode", "0"), ("Bereich", "1")]).rows
        self.assertNotIn(5002, [o["pak_idnr"] for o in orders])

    def test_restriction_grammar_refuses_anything_outside_it(self):
        s = self.sim
        ok = s.cmd("GetLagerbestandDetail", [("LzrIdnr", "1000002"), ("Restriction", RESTRICTION)])
        # the scanned lot first, then the older usable lot of the same article
        self.assertEqual([r["lbs_lzr_idnr"] for r in ok.rows], [1000002, 1000001])
        narrow = s.cmd("GetLagerbestandDetail", [("LzrIdnr", "1000004"), ("Restriction", "lp_lo_idnr = 2")])
        self.assertEqual(narrow.rows, [])
        for bad in ["lp_lo_idnr = 1; DELETE FROM stock", "lp_lo_idnr = 1 OR 1=1", "lp_lo_idnr = '1'",
                    "lp_lo_idnr = 1 or lp_lo_idnr = 2", "menge_lbs_fv = 1", "(lp_lo_idnr = 1", "",
                    "lp_lo_idnr <> 1", "lp_lo_idnr = 1.5", "lp_lo_idnr = 1 -- x"]:
            with self.subTest(bad):
                a = s.cmd("GetLagerbestandDetail", [("LzrIdnr", "1000001"), ("Restriction", bad)])
                self.assertEqual((a.ok, a.code), (False, "R01"), a)
        self.assertEqual(len(self.sim.state("stock")), 13)

    def test_parameters_are_checked_strictly(self):
        s = self.sim
        cases = [
            ("GetPaKopfListe_Dormak", [("Bereich", "1"), ("Mode", "0")], "P01"),          # order
            ("GetPaKopfListe_Dormak", [("Mode", "0")], "P01"),                             # missing
            ("GetPaKopfListe_Dormak", [("Mode", "0x"), ("Bereich", "1")], "P02"),
            ("GetPaKopfListe_Dormak", [("Mode", "7"), ("Bereich", "1")], "P04"),
            ("GetLagerOrtBestandList", [("LoIdNr", "1"), ("RefreshData", "true")], "P02"),
            ("LagerbestandKorrigieren", [("LzrIdnr", "1000060"), ("LbsIdnr", "60"), ("Menge", "1,5")], "P02"),
            ("LagerbestandKorrigieren", [("LzrIdnr", "1000060"), ("LbsIdnr", "60"), ("Menge", "1.50")], "P02"),
            ("LagerbestandKorrigieren", [("LzrIdnr", "1000060"), ("LbsIdnr", "60"), ("Menge", "0.00001")], "P02"),
            ("NoSuchCommand", [], "C07"),
        ]
        for name, params, code in cases:
            with self.subTest(name=name, params=params):
                a = s.cmd(name, params)
                self.assertEqual((a.ok, a.code), (False, code), a)
        a = s.cmd("LagerbestandKorrigieren", [("LzrIdnr", "1000060"), ("LbsIdnr", "60"), ("Menge", "1E-5")])
        self.assertTrue(a.ok, a)
        bad_login = s.cmd("LoginAppServer", [("User", "demo"), ("Password", "wrong"), ("AppName", "zerIRA")],
                          token=minus1_token())
        self.assertEqual((bad_login.ok, bad_login.code), (False, "L01"))
        for body, code in [(b"", "C01"), (b"<vykDaten/>", "???"), (b'<?xml version="1.0"?><x/>', "C03"),
                           (b'<?xml version="1.0"?><vykDaten><Cmd></Cmd></vykDaten>', "C05"),
                           (b'\xef\xbb\xbf<?xml version="1.0"?><vykDaten><Cmd>Ping</Cmd></vykDaten>', "???"),
                           (b'<?xml version="1.0"?><vykDaten><Cmd>Ping</Cmd', "C02")]:
            status, answer = s.raw(body, user_token())
            self.assertEqual(parse_answer(answer).code, code, body)

    def test_requests_are_recorded_and_faults_scripted(self):
        s = self.sim
        s.control("POST", "/_sim/requests/clear", {})
        s.cmd("LoginAppServer", [("User", "demo"), ("Password", "demo"), ("AppName", "zerIRA")], token=minus1_token())
        rec = s.requests()[-1]
        self.assertEqual(rec["command"], "LoginAppServer")
        self.assertEqual(rec["params"], [["User", "demo"], ["Password", "***"], ["AppName", "zerIRA"]])
        self.assertEqual((rec["claims"]["vykUserID"], rec["claims"]["vykAppName"], rec["token_valid"]),
                         (-1, "ZERIRA", True))
        ping = xml_command("Ping", [("test", "testvalue")])
        s.fault(command="Ping", kind="error", code="E77", text="kaputt")
        self.assertEqual(s.cmd("Ping", [("test", "testvalue")]).code, "E77")
        self.assertTrue(s.cmd("Ping", [("test", "testvalue")]).ok)          # used up
        s.fault(command="Ping", kind="http", status=500)
        self.assertEqual(s.raw(ping, user_token())[0], 500)
        s.fault(command="Ping", kind="json")
        self.assertEqual(json.loads(s.raw(ping, user_token())[1])["vykDaten"]["status"], "OK")
        s.fault(command="Ping", kind="bom")
        self.assertTrue(s.raw(ping, user_token())[1].startswith(b"\xef\xbb\xbf<?xml "))
        s.fault(command="DormakPaPosLockUnlock", kind="refuse_lock", text="belegt")
        a = s.cmd("DormakPaPosLockUnlock", [("PakIdNr", "5001"), ("PapIdNr", "50011"), ("WaagenName", "B"),
                                            ("Sperre", "True")])
        self.assertEqual((a.content["Status"], a.content["Info"]), ("1", "belegt"))
        s.fault(command="GetPaKopfListe_Dormak", kind="malformed_dataset", variant="bad_boolean")
        _st, body = s.raw(xml_command("GetPaKopfListe_Dormak", [("Mode", "0"), ("Bereich", "1")]), user_token())
        with self.assertRaises(AssertionError):
            parse_answer(body)
        s.fault(command="Ping", kind="drop")
        with self.assertRaises(Exception):
            s.raw(ping, user_token())
        s.fault(command="Ping", kind="bad_utf8")
        body = s.raw(ping, user_token())[1]
        self.assertIn(b"\xe4</", body)
        with self.assertRaises(UnicodeDecodeError):
            body.decode("utf-8")
        s.fault(command="DormakPaPosLockUnlock", kind="cut")
        lock = xml_command("DormakPaPosLockUnlock", [("PakIdNr", "5001"), ("PapIdNr", "50012"),
                                                     ("WaagenName", "B"), ("Sperre", "True")])
        with self.assertRaises(Exception):
            s.raw(lock, user_token())
        self.assertIn(50012, [r["pap_idnr"] for r in s.state("locks")])  # stored before the cut
        s.fault(command="Ping", kind="delay", seconds=0.3)
        s.fault(command="Ping", kind="params", values={"Extra": "1", "Info": None})
        pong = s.cmd("Ping", [("test", "testvalue")]).content
        self.assertEqual((pong["Extra"], "Info" in pong), ("1", False))
        self.assertEqual(s.control("GET", "/_sim/faults"), [])
        self.assertEqual([r["faults"] for r in s.requests("Ping")][-1], ["delay", "params"])

    def test_a_late_save_is_stored_after_the_client_gave_up(self):
        s = self.sim
        guid = self.positions()[50011]["posguid"]
        s.fault(command="DormakSavePpsPosDetail", kind="late", seconds=1.0)
        with self.assertRaises(Exception):      # the client's time-out comes first
            s.raw(xml_command("DormakSavePpsPosDetail", weigh_params(guid)), user_token(), timeout=0.2)
        self.assertEqual([w for w in s.state("weighings") if w["papd_pap_idnr"] == 50011], [])
        self.assertTrue(wait_for(lambda: s.requests("DormakSavePpsPosDetail")))
        rec = s.requests("DormakSavePpsPosDetail")[-1]
        self.assertEqual((rec["faults"], rec["answer"]), (["late"], {"status": "NONE", "fault": "late"}))
        stored = [w for w in s.state("weighings") if w["papd_pap_idnr"] == 50011]
        self.assertEqual([w["papd_menge"] for w in stored], [1.25])

    def test_seeded_data_joins_the_fixture_until_reset(self):
        s = self.sim
        s.control("POST", "/_sim/seed", {"stock": [
            {"lbsidnr": 901, "lbs_lzr_idnr": 1000901, "artnr": "R1001", "lp_idnr": 12, "lew_datum": "today+10",
             "menge_lbs_fv": 3}]})
        rows = s.cmd("GetLagerbestandDetail", [("LzrIdnr", "1000901"), ("Restriction", "lp_lo_idnr = 1")]).rows
        self.assertEqual(rows[0]["lbsidnr"], 901)
        with self.assertRaises(urllib.error.HTTPError):  # a duplicate id refuses the whole seed
            s.control("POST", "/_sim/seed", {"stock": [
                {"lbsidnr": 902, "lbs_lzr_idnr": 1000902, "artnr": "R1001", "lp_idnr": 12, "lew_datum": "today"},
                {"lbsidnr": 901, "lbs_lzr_idnr": 1000901, "artnr": "R1001", "lp_idnr": 12, "lew_datum": "today"}]})
        self.assertEqual(len(s.state("stock")), 14)
        s.control("POST", "/_sim/reset", {})
        self.assertEqual(len(s.state("stock")), 13)

    def test_no_order_lists_no_positions_or_details(self):
        s = self.sim
        pos = s.cmd("GetPaPosListe_Dormak", [("Mode", "0"), ("PakIdNr", "-1"), ("LoIdNr", "1"), ("Bereich", "1")])
        det = s.cmd("GetPaPosListeDetail_Dormak", [("PakIdNr", "-1")])
        self.assertEqual((pos.ok, pos.rows, det.ok, det.rows), (True, [], True, []))
        self.assertEqual(s.cmd("GetPaPosListeDetail_Dormak", [("PakIdNr", "4711")]).code, "D01")

    def test_https_and_json_form(self):
        s = self.sim
        a = s.cmd("Ping", [("test", "testvalue")], url=s.https_url, context=ssl_context(s.ca))
        self.assertTrue(a.ok)
        body = json.dumps({"vykDaten": {"Cmd": "GetLagerOrtBestandList", "CmdOptions": ["coIncludeFieldDef"],
                                        "Params": {"LoIdNr": "3", "RefreshData": True}}}).encode()
        status, answer = s.raw(body, user_token())
        env = json.loads(answer)["vykDaten"]
        self.assertEqual(env["status"], "OK")
        self.assertEqual(env["Result"]["DataObject"]["data"][0]["artnr"], "R1008")


if __name__ == "__main__":
    unittest.main()
