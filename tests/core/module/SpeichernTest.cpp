#include "ModulTestSupport.h"
#include "core/Config.h"
#include "core/LbsListe.h"
#include "core/MerkInfos.h"
#include "core/PaKopfListe.h"
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
#include "support/TcpPorts.h"
#include "support/WaitFor.h"

#include <QUrl>

namespace {

using Status = TWiegungSpeicherStatus;

// Saving weighings, controls and postings against the stand-in's demo orders:
// 5001 needs control; 5002 needs none, its product has article status "H", and
// its two positions are R1001 (2 kg, lot 1000001) and R1004 (1.25 kg, lot 1000030).
class SpeichernTest : public ModulTest {
protected:
    void SetUp() override {
        ModulTest::SetUp();
        MakeModul();
        ASSERT_TRUE(m_modul->IsUserOk("demo", "demo"));
        m_modul->CreateData();
        ASSERT_NE(m_modul->PaKopfListe(), nullptr);
    }

    TvykPaKopfListe& Kopf() { return *m_modul->PaKopfListe(); }
    TvykMemTable& Orders() { return *Kopf().dsPak(); }

    // Loads the orders of view mode mode and makes pakIdNr the current one.
    void SelectOrder(int pakIdNr, TViewModus mode = TViewModus::vmBWiegung) {
        ASSERT_TRUE(Kopf().Load(mode));
        ASSERT_GE(Orders().RecordCount(), 1);
        MoveToOrder(pakIdNr);
        ASSERT_EQ(Kopf().PakIdNr(), pakIdNr);
        ASSERT_TRUE(m_modul->PaPosListe()->Load(pakIdNr, mode));
    }

    // Moves the order list onto pakIdNr so that the list caches it: a locate onto
    // the row that is current already would not scroll.
    void MoveToOrder(int pakIdNr) {
        Orders().Last();
        ASSERT_TRUE(Orders().Locate(QStringLiteral("pak_idnr"), {pakIdNr}));
        if (Kopf().PakIdNr() != pakIdNr) {
            Orders().First();
            ASSERT_TRUE(Orders().Locate(QStringLiteral("pak_idnr"), {pakIdNr}));
        }
    }

    // Changes the current order row locally and lets the list cache it again.
    void ChangeOrderRow(const QString& field, const QVariant& value) {
        const int pakIdNr = Kopf().PakIdNr();
        Orders().Edit();
        Orders().FieldByName(field).SetValue(value);
        Orders().Post();
        Orders().First();
        MoveToOrder(pakIdNr);
    }

    // Scans lot lzrIdNr for article artikelNr and saves menge kg with 0.5 kg tare.
    TSpeichernWiegungResult Weigh(const QString& artikelNr, int lzrIdNr, double menge) {
        TvykPaPosListe& pos = *m_modul->PaPosListe();
        const QString barcode = QStringLiteral("10%1").arg(lzrIdNr, 10, 10, QLatin1Char('0'));
        EXPECT_TRUE(pos.SucheArtikel(artikelNr, barcode, 3));
        EXPECT_TRUE(m_modul->LbsListe()->Load(lzrIdNr, m_modul->Config().LoIdNrAbgang, 0,
                                              pos.dsPap(), false));
        return m_modul->SpeichernWiegung(menge, 0.5, 0.0);
    }

    // Weighs order 5002 completely; the second weighing's result.
    TSpeichernWiegungResult WeighOrder5002() {
        const TSpeichernWiegungResult first = Weigh("R1001", 1000001, 2.0);
        EXPECT_EQ(first.Status, Status::wssGespeichert) << first.Info.toStdString();
        return Weigh("R1004", 1000030, 1.25);
    }

    int Count(const QString& command) { return m_sim.Requests(command).size(); }

    // Ends the module and makes a new one on the same folder, as a restart of
    // the program does; the steady clock starts anew.
    void Restart() {
        m_modul.reset();
        m_steadyMs = 5;
        MakeModul();
        ASSERT_TRUE(m_modul->IsUserOk("demo", "demo"));
        m_modul->CreateData();
    }

    // The weighings' check fails from the second load on (the load before the
    // save goes through); count -1: always.
    static QJsonObject ChecksFail(int count) {
        return {{"command", "GetPaPosListeDetail_Dormak"},
                {"kind", "http"},
                {"status", 500},
                {"skip", 1},
                {"count", count}};
    }
};

TEST_F(SpeichernTest, OrderWithControlAsksForTheLabelAndTheStateButPostsNothing) {
    SelectOrder(5001);
    ASSERT_FALSE(Kopf().OhneKontrolle());
    const TSpeichernWiegungResult result = Weigh("R1001", 1000001, 1.25);
    ASSERT_TRUE(result.Saved()) << result.Info.toStdString();
    EXPECT_GT(result.PapdIdNr, 0);
    // The label was asked for: its ids are noted for a reprint, also on disk.
    EXPECT_EQ(m_modul->LastPakIdNr(), 5001);
    EXPECT_EQ(m_modul->LastPapdIdNr(), result.PapdIdNr);
    const TMerkInfos notes(NotesFile());
    EXPECT_EQ(notes.LastPakIdNr(), 5001);
    EXPECT_EQ(notes.LastPapdIdNr(), result.PapdIdNr);
    if (result.Status == Status::wssEtikettFehler) {
        EXPECT_TRUE(result.Info.contains(QStringLiteral("Etikett"))) << result.Info.toStdString();
    } else {
        EXPECT_EQ(result.Status, Status::wssGespeichert);
    }
    EXPECT_TRUE(result.PakStatusGelesen);
    EXPECT_EQ(result.PakStatus, 1);
    EXPECT_EQ(Count("DormakSetPpsKopfStatus"), 1);
    EXPECT_EQ(Count("DormakSavePpsPosKontrolle"), 0);
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 0);
    // The order's weighings were loaded before the save (to recognise it should its
    // answer be lost) and after it.
    EXPECT_EQ(Count("GetPaPosListeDetail_Dormak"), 2);
}

TEST_F(SpeichernTest, PositionSaveRefusedIsNotSaved) {
    SelectOrder(5001);
    m_sim.AddFault({{"command", "DormakSavePpsPosDetail"},
                    {"kind", "error"},
                    {"code", "W09"},
                    {"text", "nein"}});
    const TSpeichernWiegungResult result = Weigh("R1001", 1000001, 1.25);
    EXPECT_EQ(result.Status, Status::wssNichtGespeichert);
    EXPECT_FALSE(result.Saved());
    EXPECT_FALSE(result.Info.isEmpty());
    EXPECT_EQ(m_modul->LastPapdIdNr(), 0);
    EXPECT_EQ(Count("DormakSetPpsKopfStatus"), 0);
}

TEST_F(SpeichernTest, OrderWithoutControlAtState1IsNeitherPrintedNorPosted) {
    SelectOrder(5002);
    ASSERT_TRUE(Kopf().OhneKontrolle());
    const TSpeichernWiegungResult result = Weigh("R1001", 1000001, 2.0);
    EXPECT_EQ(result.Status, Status::wssGespeichert) << result.Info.toStdString();
    EXPECT_EQ(result.PakStatus, 1);
    EXPECT_EQ(m_modul->LastPapdIdNr(), 0);  // no label
    EXPECT_EQ(Count("DormakSavePpsPosKontrolle"), 0);
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 0);
}

TEST_F(SpeichernTest, CompleteOrderWithoutControlControlsEveryWeighingAndPostsWithReceipt) {
    SelectOrder(5002);
    const TSpeichernWiegungResult result = WeighOrder5002();
    EXPECT_EQ(result.Status, Status::wssGespeichert) << result.Info.toStdString();
    EXPECT_EQ(result.PakStatus, 4);  // the posting's state

    const QJsonArray controls = m_sim.Requests("DormakSavePpsPosKontrolle");
    ASSERT_EQ(controls.size(), 2);
    for (const QJsonValue& control : controls) {
        EXPECT_EQ(vykRequestParamNames(control), QStringList({"PakIdNr", "PapdIdNr", "Bereich"}));
    }
    TvykMemTable& records = *m_modul->PaPosDetailListe()->dsPapdBC();
    ASSERT_EQ(records.RecordCount(), 2);
    for (records.First(); !records.Eof(); records.Next()) {
        EXPECT_TRUE(records.FieldByName("papd_kontrolliert").AsBoolean());
    }
    const QJsonArray postings = m_sim.Requests("DormakDoLagerbuchen");
    ASSERT_EQ(postings.size(), 1);
    EXPECT_EQ(vykRequestParam(postings[0], "Abgang"), "True");
    EXPECT_EQ(vykRequestParam(postings[0], "Zugang"), "True");  // article status "H"
}

TEST_F(SpeichernTest, ReceiptOnlyForArticleStatusH) {
    SelectOrder(5002);
    ChangeOrderRow("art_status", "h");  // compared case-sensitively
    const TSpeichernWiegungResult result = WeighOrder5002();
    EXPECT_EQ(result.Status, Status::wssGespeichert) << result.Info.toStdString();
    const QJsonArray postings = m_sim.Requests("DormakDoLagerbuchen");
    ASSERT_EQ(postings.size(), 1);
    EXPECT_EQ(vykRequestParam(postings[0], "Zugang"), "False");
}

TEST_F(SpeichernTest, OrderWithAWeighingIsNotControlledAutomatically) {
    SelectOrder(5002);
    ChangeOrderRow("wiegung_a", 1);
    ASSERT_TRUE(Kopf().WiegungA());
    const TSpeichernWiegungResult result = WeighOrder5002();
    EXPECT_EQ(result.Status, Status::wssGespeichert) << result.Info.toStdString();
    EXPECT_EQ(result.PakStatus, 3);
    EXPECT_EQ(Count("DormakSavePpsPosKontrolle"), 0);
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 0);
}

TEST_F(SpeichernTest, AControlSaveFailingPartWayPostsNothingAndSaysSo) {
    SelectOrder(5002);
    m_sim.AddFault({{"command", "DormakSavePpsPosKontrolle"},
                    {"kind", "error"},
                    {"code", "K09"},
                    {"text", "gesperrt"},
                    {"skip", 1}});
    const TSpeichernWiegungResult result = WeighOrder5002();
    EXPECT_EQ(result.Status, Status::wssBuchungFehler);
    EXPECT_TRUE(result.Saved());
    EXPECT_TRUE(result.Info.contains(QStringLiteral("nicht gebucht"))) << result.Info.toStdString();
    EXPECT_EQ(Count("DormakSavePpsPosKontrolle"), 2);
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 0);
}

TEST_F(SpeichernTest, ARefusedAutomaticPostingIsReported) {
    SelectOrder(5002);
    // The state says "complete" although a position is still open: the server
    // refuses the posting.
    m_sim.AddFault({{"command", "DormakSetPpsKopfStatus"},
                    {"kind", "params"},
                    {"values", QJsonObject{{"Status", "2"}}}});
    const TSpeichernWiegungResult result = Weigh("R1001", 1000001, 2.0);
    EXPECT_EQ(result.Status, Status::wssBuchungFehler);
    EXPECT_EQ(Count("DormakSavePpsPosKontrolle"), 1);  // every weighing sent as controlled
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 1);
    EXPECT_EQ(result.PakStatus, 2);  // the posting gave no state
}

// An order state that cannot be read (an HTTP error, an answer that is no UTF-8)
// starts no automatic control, says so, and leaves the posting outstanding until a
// retry has posted it, once.
TEST_F(SpeichernTest, AnUnreadableStateIsSaidAndARetryPostsTheStockOnce) {
    for (const QJsonObject& fault :
         {QJsonObject{{"command", "DormakSetPpsKopfStatus"}, {"kind", "http"}, {"status", 500}},
          QJsonObject{{"command", "DormakSetPpsKopfStatus"}, {"kind", "bad_utf8"}}}) {
        m_sim.Reset();
        SelectOrder(5002);
        Weigh("R1001", 1000001, 2.0);
        m_sim.AddFault(fault);
        const TSpeichernWiegungResult result = Weigh("R1004", 1000030, 1.25);
        EXPECT_TRUE(result.Saved());
        EXPECT_EQ(result.Status, Status::wssBuchungFehler);
        EXPECT_TRUE(result.Info.contains(QStringLiteral("Auftragsstatus")))
            << result.Info.toStdString();
        EXPECT_FALSE(result.PakStatusGelesen);
        EXPECT_EQ(Count("DormakSavePpsPosKontrolle"), 0);
        EXPECT_EQ(Count("DormakDoLagerbuchen"), 0);
        ASSERT_TRUE(m_modul->HatOffeneBuchung());

        const TSpeichernWiegungResult retry = m_modul->OffeneBuchungNachholen();
        EXPECT_EQ(retry.Status, Status::wssGespeichert) << retry.Info.toStdString();
        EXPECT_EQ(retry.PakStatus, 4);
        EXPECT_FALSE(m_modul->HatOffeneBuchung());
        EXPECT_EQ(m_modul->OffeneBuchungNachholen().Status, Status::wssGespeichert);
        EXPECT_EQ(Count("DormakSavePpsPosKontrolle"), 2);
        EXPECT_EQ(Count("DormakDoLagerbuchen"), 1);
    }
}

// The stock postings the server made for an order.
int PostingsOf(const AppServerSim& sim, int pakIdNr) {
    int count = 0;
    for (const QJsonValue& row : sim.State(QStringLiteral("postings"))) {
        count += row[QStringLiteral("pak_idnr")].toInt() == pakIdNr;
    }
    return count;
}

// A weighing's mark as controlled may be sent twice: when its answer is lost
// and the order's records cannot be loaded to check it, nothing stays open to
// block later controls, and the next automatic control sends it again and posts.
TEST_F(SpeichernTest, AnUncheckableLostMarkIsSentAgainByTheNextAutomaticControl) {
    SelectOrder(5002);
    Weigh("R1001", 1000001, 2.0);
    m_sim.AddFault({{"command", "DormakSetPpsKopfStatus"}, {"kind", "http"}, {"status", 500}});
    ASSERT_EQ(Weigh("R1004", 1000030, 1.25).Status, Status::wssBuchungFehler);
    ASSERT_TRUE(m_modul->HatOffeneBuchung());

    // The automatic control's own load goes through; the check after the lost mark fails.
    m_sim.AddFault({{"command", "DormakSavePpsPosKontrolle"}, {"kind", "drop"}});
    m_sim.AddFault({{"command", "GetPaPosListeDetail_Dormak"},
                    {"kind", "http"},
                    {"status", 500},
                    {"skip", 1}});
    const TSpeichernWiegungResult lost = m_modul->OffeneBuchungNachholen();
    EXPECT_EQ(lost.Status, Status::wssBuchungFehler);
    EXPECT_FALSE(m_modul->KontrolleUngewiss());
    EXPECT_TRUE(m_modul->HatOffeneBuchung());
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 0);

    const TSpeichernWiegungResult retry = m_modul->OffeneBuchungNachholen();
    EXPECT_EQ(retry.Status, Status::wssGespeichert) << retry.Info.toStdString();
    EXPECT_EQ(retry.PakStatus, 4);
    EXPECT_FALSE(m_modul->HatOffeneBuchung());
    EXPECT_EQ(Count("DormakSavePpsPosKontrolle"), 3);
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 1);
}

// A posting whose answer was lost is looked up in the order's state before
// anything else: state 4 means posted. Where the state cannot tell, the outcome
// is said as unknown and the posting is sent again only by the operator's choice.
TEST_F(SpeichernTest, APostingWhoseAnswerWasLostIsNotRepeatedBlindly) {
    SelectOrder(5002);
    Weigh("R1001", 1000001, 2.0);
    m_sim.AddFault({{"command", "DormakDoLagerbuchen"}, {"kind", "cut"}, {"count", -1}});
    const TSpeichernWiegungResult result = Weigh("R1004", 1000030, 1.25);
    EXPECT_EQ(result.Status, Status::wssGespeichert) << result.Info.toStdString();
    EXPECT_EQ(result.PakStatus, 4);
    EXPECT_FALSE(m_modul->HatOffeneBuchung());
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 1);
    const int posted = PostingsOf(m_sim, 5002);
    EXPECT_GT(posted, 0);

    // The same with a state that cannot be read after the lost answer.
    m_sim.Reset();
    SelectOrder(5002);
    Weigh("R1001", 1000001, 2.0);
    m_sim.AddFault({{"command", "DormakDoLagerbuchen"}, {"kind", "cut"}, {"count", -1}});
    m_sim.AddFault({{"command", "DormakSetPpsKopfStatus"},
                    {"kind", "http"},
                    {"status", 500},
                    {"skip", 1},
                    {"count", 2}});
    const TSpeichernWiegungResult unknown = Weigh("R1004", 1000030, 1.25);
    EXPECT_EQ(unknown.Status, Status::wssBuchungFehler);
    EXPECT_TRUE(unknown.Saved());
    EXPECT_TRUE(
        unknown.Info.contains(QStringLiteral("unbekannt, ob der Lagerbestand für "
                                             "Auftrag 5002 gebucht wurde")))
        << unknown.Info.toStdString();
    EXPECT_TRUE(m_modul->OffeneBuchungUngewiss());
    // A retry without the operator's choice only reads the state: unreadable once
    // more, then 4.
    const TSpeichernWiegungResult still = m_modul->OffeneBuchungNachholen();
    EXPECT_EQ(still.Status, Status::wssBuchungFehler);
    EXPECT_TRUE(still.Info.contains(QStringLiteral("unbekannt"))) << still.Info.toStdString();
    const TSpeichernWiegungResult found = m_modul->OffeneBuchungNachholen();
    EXPECT_EQ(found.Status, Status::wssGespeichert) << found.Info.toStdString();
    EXPECT_FALSE(m_modul->HatOffeneBuchung());
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 1);
    EXPECT_EQ(PostingsOf(m_sim, 5002), posted);
}

// The server lost the posting's answer and its state still reads 3 (it has not
// posted): the posting stays unknown until the operator chooses to repeat it.
TEST_F(SpeichernTest, AnUnknownPostingIsRepeatedOnlyByChoice) {
    SelectOrder(5002);
    Weigh("R1001", 1000001, 2.0);
    m_sim.AddFault({{"command", "DormakDoLagerbuchen"}, {"kind", "drop"}});
    const TSpeichernWiegungResult unknown = Weigh("R1004", 1000030, 1.25);
    EXPECT_EQ(unknown.Status, Status::wssBuchungFehler);
    ASSERT_TRUE(m_modul->OffeneBuchungUngewiss());
    EXPECT_EQ(m_modul->OffeneBuchungNachholen().Status, Status::wssBuchungFehler);
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 1);
    EXPECT_EQ(PostingsOf(m_sim, 5002), 0);

    const TSpeichernWiegungResult repeated = m_modul->OffeneBuchungNachholen(true);
    EXPECT_EQ(repeated.Status, Status::wssGespeichert) << repeated.Info.toStdString();
    EXPECT_FALSE(m_modul->HatOffeneBuchung());
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 2);
    EXPECT_GT(PostingsOf(m_sim, 5002), 0);
}

// The server's weighings of one position, as it holds them.
QJsonArray WeighingsOf(const AppServerSim& sim, int papIdNr) {
    QJsonArray rows;
    for (const QJsonValue& row : sim.State(QStringLiteral("weighings"))) {
        if (row[QStringLiteral("papd_pap_idnr")].toInt() == papIdNr &&
            row[QStringLiteral("papd_wiegetyp")].toInt() < 99) {
            rows.append(row);
        }
    }
    return rows;
}

// A save without a usable answer may have been stored; the terminal finds out
// before anything is sent again, and never books the weighing twice. What the
// server does not show is waited for (twice the request time-out after the save
// was sent) before the weighing is sent again.
TEST_F(SpeichernTest, ASaveWithoutUsableAnswerIsCheckedBeforeItIsRepeated) {
    struct Case {
        const char* name;
        QJsonObject fault;
        bool stored;
    };
    const QJsonObject save{{"command", "DormakSavePpsPosDetail"}};
    auto with = [&save](QJsonObject fields) {
        for (auto it = save.begin(); it != save.end(); ++it) {
            fields.insert(it.key(), it.value());
        }
        return fields;
    };
    const std::int64_t wait = 2LL * TvykAppServerFunctions::Settings().RequestTimeoutMs;
    for (const Case& c :
         {Case{"cut after storing", with({{"kind", "cut"}}), true},
          Case{"answer no UTF-8", with({{"kind", "bad_utf8"}}), true},
          Case{"answer without id",
               with({{"kind", "params"}, {"values", QJsonObject{{"ResultId", QJsonValue()}}}}),
               true},
          Case{"dropped before storing", with({{"kind", "drop"}}), false},
          Case{"HTTP error", with({{"kind", "http"}, {"status", 503}}), false}}) {
        m_sim.Reset();
        m_modul->SetLastPapdIdNr(0);
        SelectOrder(5001);
        m_sim.AddFault(c.fault);
        const TSpeichernWiegungResult first = Weigh("R1001", 1000001, 1.25);
        EXPECT_EQ(first.Saved(), c.stored) << c.name << ": " << first.Info.toStdString();
        EXPECT_EQ(m_modul->SpeicherungUngewiss(), !c.stored) << c.name;
        if (c.stored) {
            const QJsonArray stored = WeighingsOf(m_sim, 50011);
            ASSERT_EQ(stored.size(), 1) << c.name;
            // The label and the order state follow as for a normal save.
            EXPECT_EQ(first.PapdIdNr, stored[0][QStringLiteral("papd_idnr")].toInt()) << c.name;
            EXPECT_EQ(m_modul->LastPapdIdNr(), first.PapdIdNr) << c.name;
            EXPECT_TRUE(first.PakStatusGelesen) << c.name;
            EXPECT_TRUE(m_modul->PaPosListe()->Barcode().isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(first.Status, Status::wssUngewiss) << c.name;
        EXPECT_TRUE(first.Info.startsWith(QStringLiteral("Der Server hat noch nicht geantwortet")))
            << c.name << ": " << first.Info.toStdString();
        // The operator's confirm at once is asked to wait; nothing is sent.
        m_steadyMs += wait - 1;
        const TSpeichernWiegungResult early = m_modul->SpeichernWiegung(1.25, 0.5, 0.0);
        EXPECT_EQ(early.Status, Status::wssUngewiss) << c.name;
        EXPECT_TRUE(early.Info.contains(QStringLiteral("Bitte etwa 1 Sekunde warten")))
            << c.name << ": " << early.Info.toStdString();
        EXPECT_EQ(Count("DormakSavePpsPosDetail"), 1) << c.name;
        // Once the server can no longer store it, the retry saves it, once.
        m_steadyMs += 2;
        const TSpeichernWiegungResult retry = m_modul->SpeichernWiegung(1.25, 0.5, 0.0);
        EXPECT_TRUE(retry.Saved()) << c.name << ": " << retry.Info.toStdString();
        EXPECT_FALSE(m_modul->SpeicherungUngewiss()) << c.name;
        EXPECT_EQ(Count("DormakSavePpsPosDetail"), 2) << c.name;
        EXPECT_EQ(WeighingsOf(m_sim, 50011).size(), 1) << c.name;
    }
}

// While the outcome of an earlier save is open, a save of another weighing never
// reports the earlier record as its own: it is told what became of the earlier
// save and sends nothing, and a later confirm saves it. Neither weighing is lost
// or booked twice. (The same position with another quantity answers as that
// position's repeat: it waits like it, and is sent once the earlier save counts
// as not stored.)
TEST_F(SpeichernTest, AnOpenSaveAnswersForItselfOnly) {
    const std::int64_t wait = 2LL * TvykAppServerFunctions::Settings().RequestTimeoutMs;
    const QJsonObject drop{{"command", "DormakSavePpsPosDetail"}, {"kind", "drop"}};
    const QJsonObject cut{{"command", "DormakSavePpsPosDetail"}, {"kind", "cut"}};
    // The checks after the save fail (the load before it goes through): the
    // first leaves the stored weighing open, a second the next check as well.
    auto checksFail = [](int count) {
        return QJsonObject{{"command", "GetPaPosListeDetail_Dormak"},
                           {"kind", "http"},
                           {"status", 500},
                           {"skip", 1},
                           {"count", count}};
    };
    struct Earlier {
        const char* name;
        std::vector<QJsonObject> faults;
        std::int64_t elapsedMs;  // before the other weighing is confirmed
        bool stored;
        const char* told;
        bool settledByTheOther;  // the other weighing's confirm finds it
    };
    struct Other {
        const char* name;
        int pakIdNr;
        TViewModus mode;
        const char* artikelNr;
        int lzrIdNr;
        int papIdNr;
        double menge;
    };
    const double earlierMenge = 5.0;
    for (const Earlier& e :
         {Earlier{"pending", {drop}, 0, false, "noch nicht geantwortet", false},
          Earlier{"found", {cut, checksFail(1)}, 0, true, "ist doch gespeichert worden", true},
          Earlier{"not stored", {drop}, wait + 1, false, "ist nicht gespeichert worden", false},
          Earlier{"check fails", {cut, checksFail(2)}, 0, true, "unbekannt", false}}) {
        for (const Other& o :
             {Other{"another position", 5001, TViewModus::vmBWiegung, "R1002", 1000010, 50012, 3.2},
              Other{"another quantity", 5001, TViewModus::vmBWiegung, "R1001", 1000001, 50011, 4.0},
              Other{"a BigBag dose", 5005, TViewModus::vmBigBagWiegung, "R1006", 1000050, 50051,
                    600.0}}) {
            const std::string name = std::string(e.name) + " / " + o.name;
            const bool samePosition = o.papIdNr == 50011;
            m_sim.Reset();
            m_modul->SetLastPapdIdNr(0);
            SelectOrder(5001);
            for (const QJsonObject& fault : e.faults) {
                m_sim.AddFault(fault);
            }
            EXPECT_FALSE(Weigh("R1001", 1000001, earlierMenge).Saved()) << name;
            m_steadyMs += e.elapsedMs;

            SelectOrder(o.pakIdNr, o.mode);
            const TSpeichernWiegungResult other = Weigh(o.artikelNr, o.lzrIdNr, o.menge);
            if (samePosition && !e.stored && e.elapsedMs > 0) {
                // The earlier save counts as not stored: this is the position's save.
                EXPECT_TRUE(other.Saved()) << name << ": " << other.Info.toStdString();
            } else {
                EXPECT_FALSE(other.Saved()) << name;
                EXPECT_EQ(other.PapdIdNr, 0) << name;
                EXPECT_TRUE(other.Info.contains(QString::fromUtf8(e.told)))
                    << name << ": " << other.Info.toStdString();
                EXPECT_EQ(Count("DormakSavePpsPosDetail"), 1) << name << ": nothing sent";
            }
            if (e.settledByTheOther) {
                // Settled with its own order's after-save work (order 5001 needs
                // control: its label), whichever order is current now.
                const QJsonArray stored = WeighingsOf(m_sim, 50011);
                ASSERT_EQ(stored.size(), 1) << name;
                EXPECT_EQ(m_modul->LastPapdIdNr(), stored[0][QStringLiteral("papd_idnr")].toInt())
                    << name;
            }
            // Later confirms save it, once the earlier outcome is known.
            bool saved = other.Saved();
            for (int i = 0; i < 3 && !saved; ++i) {
                m_steadyMs += wait + 1;
                SelectOrder(o.pakIdNr, o.mode);
                saved = Weigh(o.artikelNr, o.lzrIdNr, o.menge).Saved();
            }
            EXPECT_TRUE(saved) << name;
            EXPECT_FALSE(m_modul->SpeicherungUngewiss()) << name;
            int earlierCount = 0;
            int otherCount = 0;
            for (const QJsonValue& row : m_sim.State(QStringLiteral("weighings"))) {
                const int papIdNr = row[QStringLiteral("papd_pap_idnr")].toInt();
                const double menge = row[QStringLiteral("papd_menge")].toDouble();
                earlierCount += papIdNr == 50011 && menge == earlierMenge ? 1 : 0;
                otherCount += papIdNr == o.papIdNr && menge == o.menge ? 1 : 0;
            }
            EXPECT_EQ(earlierCount, e.stored ? 1 : 0) << name;
            EXPECT_EQ(otherCount, 1) << name;
        }
    }
}

// The module against a server that takes longer to store a save than the
// terminal waits for its answer.
class LateSaveTest : public SpeichernTest {
protected:
    void SetUp() override {
        TvykTransportSettings quick;
        quick.RequestTimeoutMs = kTimeoutMs;
        SpeichernTest::SetUp();
        TvykAppServerFunctions::SetSettings(quick);
    }

    // The save of 12.5 kg on position 50011 reaches the server, which stores it
    // after the terminal has given up.
    TSpeichernWiegungResult WeighLate() {
        SelectOrder(5001);
        m_sim.AddFault(
            {{"command", "DormakSavePpsPosDetail"}, {"kind", "late"}, {"seconds", kLateSeconds}});
        return Weigh("R1001", 1000001, 12.5);
    }

    // The server records a request once it has run it.
    bool WaitForTheLateStore() {
        return vykWaitFor([this] { return Count("DormakSavePpsPosDetail") == 1; }, 20000);
    }

    static constexpr int kTimeoutMs = 1000;
    static constexpr double kLateSeconds = 2.5;
};

// The save times out, the server stores it later: neither the operator's confirm
// at once nor one after the late store (also past the wait) books it twice.
TEST_F(LateSaveTest, ALateSaveIsBookedOnce) {
    struct Case {
        const char* name;
        bool confirmAtOnce;
        std::int64_t elapsedAfterStoreMs;
    };
    for (const Case& c : {Case{"confirm at once, then after the store", true, 0},
                          Case{"confirm after the store only", false, 0},
                          Case{"confirm after the store, past the wait", true, 5 * kTimeoutMs}}) {
        m_sim.Reset();
        const TSpeichernWiegungResult first = WeighLate();
        EXPECT_EQ(first.Status, Status::wssUngewiss) << c.name << ": " << first.Info.toStdString();
        EXPECT_TRUE(first.Info.startsWith(QStringLiteral("Der Server hat noch nicht geantwortet")))
            << c.name << ": " << first.Info.toStdString();
        if (c.confirmAtOnce) {
            const TSpeichernWiegungResult early = m_modul->SpeichernWiegung(12.5, 0.5, 0.0);
            EXPECT_EQ(early.Status, Status::wssUngewiss)
                << c.name << ": " << early.Info.toStdString();
        }
        ASSERT_TRUE(WaitForTheLateStore()) << c.name;
        m_steadyMs += c.elapsedAfterStoreMs;
        const TSpeichernWiegungResult later = m_modul->SpeichernWiegung(12.5, 0.5, 0.0);
        EXPECT_TRUE(later.Saved()) << c.name << ": " << later.Info.toStdString();
        EXPECT_FALSE(m_modul->SpeicherungUngewiss()) << c.name;
        EXPECT_EQ(Count("DormakSavePpsPosDetail"), 1) << c.name;
        const QJsonArray stored = WeighingsOf(m_sim, 50011);
        ASSERT_EQ(stored.size(), 1) << c.name;
        EXPECT_DOUBLE_EQ(stored[0][QStringLiteral("papd_menge")].toDouble(), 12.5) << c.name;
        // Settled as saved: its label and the position's total follow.
        EXPECT_EQ(later.PapdIdNr, stored[0][QStringLiteral("papd_idnr")].toInt()) << c.name;
        EXPECT_EQ(m_modul->LastPapdIdNr(), later.PapdIdNr) << c.name;
        EXPECT_TRUE(m_modul->PaPosListe()->Barcode().isEmpty()) << c.name;
    }
}

// While the outcome of a late save is open, another weighing is not saved and
// never takes the late save's record as its own.
TEST_F(LateSaveTest, AnotherWeighingWaitsForThePendingCheck) {
    WeighLate();
    const TSpeichernWiegungResult other = Weigh("R1002", 1000010, 3.2);
    EXPECT_EQ(other.Status, Status::wssNichtGespeichert) << other.Info.toStdString();
    EXPECT_EQ(other.PapdIdNr, 0);
    EXPECT_TRUE(other.Info.startsWith(QStringLiteral(
        "Diese Wiegung wurde nicht gespeichert: Der Server hat noch nicht geantwortet, ob die "
        "vorige Wiegung (Artikel R1001, 12,500 kg")))
        << other.Info.toStdString();
    ASSERT_TRUE(WaitForTheLateStore());
    EXPECT_TRUE(WeighingsOf(m_sim, 50012).isEmpty());
}

// When even the check fails, saving stays blocked (nothing is sent) until a check
// succeeds; then the stored weighing counts, and the retry books nothing twice.
TEST_F(SpeichernTest, AnUncheckableSaveBlocksSavingUntilTheCheckSucceeds) {
    SelectOrder(5001);
    m_sim.AddFault({{"command", "DormakSavePpsPosDetail"}, {"kind", "cut"}});
    m_sim.AddFault({{"command", "GetPaPosListeDetail_Dormak"},
                    {"kind", "http"},
                    {"status", 500},
                    {"skip", 1},
                    {"count", 2}});
    const TSpeichernWiegungResult first = Weigh("R1001", 1000001, 12.5);
    EXPECT_EQ(first.Status, Status::wssUngewiss);
    EXPECT_FALSE(first.Saved());
    EXPECT_TRUE(
        first.Info.startsWith(QStringLiteral("Es ist unbekannt, ob die Wiegung "
                                             "gespeichert wurde")))
        << first.Info.toStdString();
    EXPECT_TRUE(m_modul->SpeicherungUngewiss());

    const TSpeichernWiegungResult blocked = m_modul->SpeichernWiegung(12.5, 0.5, 0.0);
    EXPECT_EQ(blocked.Status, Status::wssUngewiss);

    const TSpeichernWiegungResult retry = m_modul->SpeichernWiegung(12.5, 0.5, 0.0);
    EXPECT_TRUE(retry.Saved()) << retry.Info.toStdString();
    EXPECT_FALSE(m_modul->SpeicherungUngewiss());
    EXPECT_EQ(Count("DormakSavePpsPosDetail"), 1);
    const QJsonArray stored = WeighingsOf(m_sim, 50011);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_DOUBLE_EQ(stored[0][QStringLiteral("papd_menge")].toDouble(), 12.5);
    EXPECT_EQ(retry.PapdIdNr, stored[0][QStringLiteral("papd_idnr")].toInt());
}

// The module talks to the stand-in server through a port that the test can close,
// as a server that goes down does.
class UnreachableServerTest : public SpeichernTest {
protected:
    std::vector<Setting> BaseSettings() const override {
        return {{"Main", "Server", QStringLiteral("http://127.0.0.1:%1").arg(m_relay.Port())}};
    }

    TcpRelay m_relay{static_cast<std::uint16_t>(QUrl(m_sim.HttpUrl()).port())};
};

// A save that never reached the server leaves nothing open and says why; the
// next confirm, the server back, sends it at once and books it once. Whether the
// port closed between the check before the save and the save (a kept connection
// still serves the check) or the server was gone before it.
TEST_F(UnreachableServerTest, ASaveThatWasNotSentLeavesNothingOpen) {
    ASSERT_NE(m_relay.Port(), 0);
    struct Case {
        const char* name;
        bool connectionsKept;
    };
    for (const Case& c : {Case{"port closed", true}, Case{"server gone", false}}) {
        m_sim.Reset();
        SelectOrder(5001);
        TvykPaPosListe& pos = *m_modul->PaPosListe();
        ASSERT_TRUE(pos.SucheArtikel("R1001", "100001000001", 3)) << c.name;
        ASSERT_TRUE(m_modul->LbsListe()->Load(1000001, m_modul->Config().LoIdNrAbgang, 0,
                                              pos.dsPap(), false))
            << c.name;
        ASSERT_TRUE(c.connectionsKept ? m_relay.Close() : m_relay.Cut()) << c.name;
        const TSpeichernWiegungResult refused = m_modul->SpeichernWiegung(1.25, 0.5, 0.0);
        EXPECT_EQ(refused.Status, Status::wssNichtGespeichert) << c.name;
        EXPECT_TRUE(refused.Info.startsWith(
            QStringLiteral("Keine Verbindung zum Server: Die Wiegung wurde nicht gespeichert; "
                           "bitte erneut bestätigen.\r\nKeine Verbindung zum Server.")))
            << c.name << ": " << refused.Info.toStdString();
        EXPECT_FALSE(m_modul->SpeicherungUngewiss()) << c.name;
        EXPECT_EQ(Count("GetPaPosListeDetail_Dormak"), c.connectionsKept ? 1 : 0) << c.name;
        EXPECT_EQ(Count("DormakSavePpsPosDetail"), 0) << c.name;

        ASSERT_TRUE(m_relay.Open()) << c.name;
        const TSpeichernWiegungResult again = m_modul->SpeichernWiegung(1.25, 0.5, 0.0);
        EXPECT_TRUE(again.Saved()) << c.name << ": " << again.Info.toStdString();
        EXPECT_EQ(Count("DormakSavePpsPosDetail"), 1) << c.name;
        EXPECT_EQ(WeighingsOf(m_sim, 50011).size(), 1) << c.name;
    }
}

// A control and a stock posting that never reached the server are not saved,
// nothing of them is unknown, and they go through at once once the server is back.
TEST_F(UnreachableServerTest, AControlAndAPostingThatWereNotSentLeaveNothingUnknown) {
    ASSERT_NE(m_relay.Port(), 0);
    SelectOrder(5004, TViewModus::vmKontolle);
    ASSERT_TRUE(m_modul->PaPosDetailListe()->Load(5004));
    const int papdIdNr = static_cast<int>(
        m_modul->PaPosDetailListe()->dsPapdBC()->FieldByName("papd_idnr").AsInteger());
    ASSERT_TRUE(m_relay.Close());

    const TKontrollResult kontrolle = m_modul->SpeichernKontrolleBC(5004, papdIdNr);
    EXPECT_EQ(kontrolle.Ausgang, TKontrollAusgang::kaNichtGespeichert);
    EXPECT_TRUE(kontrolle.Info.startsWith(
        QStringLiteral("Keine Verbindung zum Server: Die Kontrolle wurde nicht gespeichert")))
        << kontrolle.Info.toStdString();
    EXPECT_FALSE(m_modul->KontrolleUngewiss());
    const TKontrollResult buchung = m_modul->DoLagerbuchen(5004);
    EXPECT_EQ(buchung.Ausgang, TKontrollAusgang::kaNichtGespeichert);
    EXPECT_TRUE(buchung.Info.startsWith(
        QStringLiteral("Keine Verbindung zum Server: Der Lagerbestand wurde nicht gebucht")))
        << buchung.Info.toStdString();
    EXPECT_FALSE(m_modul->LagerbuchungUngewiss(5004));
    EXPECT_EQ(Count("DormakSavePpsPosKontrolle") + Count("DormakDoLagerbuchen"), 0);

    ASSERT_TRUE(m_relay.Open());
    EXPECT_TRUE(m_modul->SpeichernKontrolleBC(5004, papdIdNr).Success());
    EXPECT_TRUE(m_modul->DoLagerbuchen(5004).Success());
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 1);
    EXPECT_FALSE(m_sim.State("postings").isEmpty());
}

// Order 5004 is weighed and waits for its control.
TEST_F(SpeichernTest, PostingAfterTheControlStoresOnlyState4) {
    SelectOrder(5004, TViewModus::vmKontolle);
    ASSERT_TRUE(m_modul->PaPosDetailListe()->Load(5004));
    TvykMemTable& records = *m_modul->PaPosDetailListe()->dsPapdBC();
    ASSERT_GE(records.RecordCount(), 1);
    const TKontrollResult kontrolle = m_modul->SpeichernKontrolleBC(
        5004, static_cast<int>(records.FieldByName("papd_idnr").AsInteger()));
    ASSERT_TRUE(kontrolle.Success()) << kontrolle.Info.toStdString();
    EXPECT_EQ(kontrolle.PakStatus, 3);
    EXPECT_EQ(Kopf().Status(), 3);  // stored into the order row

    // A recipe marked for filling: issue only, no receipt.
    ChangeOrderRow("res_abf", true);
    m_sim.AddFault({{"command", "DormakDoLagerbuchen"},
                    {"kind", "params"},
                    {"values", QJsonObject{{"Status", "3"}}}});
    ASSERT_TRUE(m_modul->DoLagerbuchen(5004).Success());
    const QJsonArray postings = m_sim.Requests("DormakDoLagerbuchen");
    ASSERT_EQ(postings.size(), 1);
    EXPECT_EQ(vykRequestParam(postings[0], "Abgang"), "True");
    EXPECT_EQ(vykRequestParam(postings[0], "Zugang"), "False");
    EXPECT_EQ(Kopf().Status(), 3);  // state 3 is not stored

    m_sim.Reset();  // posts once more from the seeded state
    SelectOrder(5004, TViewModus::vmKontolle);
    ASSERT_TRUE(m_modul->PaPosDetailListe()->Load(5004));
    ASSERT_TRUE(
        m_modul
            ->SpeichernKontrolleBC(
                5004,
                static_cast<int>(
                    m_modul->PaPosDetailListe()->dsPapdBC()->FieldByName("papd_idnr").AsInteger()))
            .Success());
    ASSERT_TRUE(m_modul->DoLagerbuchen(5004).Success());
    EXPECT_EQ(vykRequestParam(m_sim.Requests("DormakDoLagerbuchen")[0], "Zugang"), "True");
    EXPECT_EQ(Kopf().Status(), 4);
    const qsizetype postedOnce = m_sim.State("postings").size();
    // A second posting is refused ("bereits gebucht"); the order's state shows it posted.
    EXPECT_TRUE(m_modul->DoLagerbuchen(5004).Success());
    EXPECT_EQ(m_sim.Requests("DormakDoLagerbuchen").size(), 2);
    EXPECT_EQ(m_sim.State("postings").size(), postedOnce);
}

// Order 5004's position 50043 takes one whole container of R1001 (lot 1000001).
TEST_F(SpeichernTest, ControlOfAWholeContainerAddsALocalRecord) {
    SelectOrder(5004, TViewModus::vmKontolle);
    ASSERT_TRUE(m_modul->PaPosDetailListe()->Load(5004));
    TvykPaPosListe& pos = *m_modul->PaPosListe();
    const QString barcode = QStringLiteral("10%1").arg(1000001, 10, 10, QLatin1Char('0'));
    ASSERT_TRUE(pos.SucheArtikel("R1001", barcode, 3));
    ASSERT_EQ(pos.PapIdNr(), 50043);
    ASSERT_TRUE(
        m_modul->LbsListe()->Load(1000001, m_modul->Config().LoIdNrAbgang, 0, pos.dsPap(), true));
    TvykPaPosDetailListe& details = *m_modul->PaPosDetailListe();
    const int before = details.GetGanzeEinheitenKontrolliert(50043);
    const int stateBefore = Kopf().Status();
    const TKontrollResult kontrolle =
        m_modul->SpeichernKontrolleA(barcode, 5004, 50043, 1000001, pos.Stueckelung());
    ASSERT_TRUE(kontrolle.Success()) << kontrolle.Info.toStdString();
    EXPECT_EQ(details.GetGanzeEinheitenKontrolliert(50043), before + 1);
    EXPECT_EQ(Kopf().Status(), kontrolle.PakStatus != 0 ? kontrolle.PakStatus : stateBefore);
    const QJsonArray controls = m_sim.Requests("DormakSavePpsPosKontrolle");
    ASSERT_EQ(controls.size(), 1);
    EXPECT_EQ(vykRequestParam(controls[0], "LbsIdnr"), "1");
    EXPECT_EQ(vykRequestParam(controls[0], "Lagerplatz"), "11");

    // Refused (the container is counted already): nothing is stored locally.
    ASSERT_TRUE(pos.SucheArtikel("R1001", barcode, 3));
    const TKontrollResult refused =
        m_modul->SpeichernKontrolleA(barcode, 5004, 50043, 1000001, pos.Stueckelung());
    EXPECT_EQ(refused.Ausgang, TKontrollAusgang::kaNichtGespeichert);
    EXPECT_EQ(details.GetGanzeEinheitenKontrolliert(50043), before + 1);
}

TEST_F(SpeichernTest, GoodsReceiptListCarriesTheStoreRestrictionOfTheConfiguration) {
    m_modul.reset();
    MakeModul({{"Lagerbuchen", "LagerortA", "0"},
               {"Lagerbuchen", "LagerortB", "5"},
               {"Lagerbuchen", "LagerortC", "0"}});
    ASSERT_TRUE(m_modul->IsUserOk("demo", "demo"));
    m_modul->CreateData();
    ASSERT_TRUE(m_modul->LbsListe()->Load(1000001, 1, 0, nullptr, false))
        << m_modul->LbsListe()->LastError().toStdString();
    const QJsonArray loads = m_sim.Requests("GetLagerbestandDetail");
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(vykRequestParam(loads[0], "Restriction"), "(lp_lo_idnr = 1 OR (lp_lo_idnr = 5))");
}

TEST_F(SpeichernTest, WorkFlowTableEditsTheConfigurationAtOnce) {
    TvykMemTable& table = m_modul->memWorkFlowID();
    ASSERT_EQ(table.RecordCount(), kViewModusCount);
    ASSERT_TRUE(table.Locate("VIEWID", {static_cast<int>(TViewModus::vmCWiegung)}));
    EXPECT_EQ(table.FieldByName("VIEWCAPTION").AsString(), "C-Wiegung");
    const int recNo = table.RecNo();
    table.Edit();
    table.FieldByName("WORKFLOWID").SetValue("WF-C");
    table.Post();
    EXPECT_EQ(m_modul->Config().ViewWorkflowIDLst.value(TViewModus::vmCWiegung), "WF-C");
    EXPECT_EQ(table.RecNo(), recNo);
    EXPECT_EQ(MemIniFile(ConfigFile()).ReadString("Main", "Mode1_ID", "none"), "none");

    // A row added without a view belongs to none: it changes no view's entry.
    const QString first = m_modul->Config().ViewWorkflowIDLst.value(TViewModus::vmBWiegung);
    table.Append();
    table.FieldByName("WORKFLOWID").SetValue("WF-X");
    table.Post();
    EXPECT_EQ(m_modul->Config().ViewWorkflowIDLst.value(TViewModus::vmBWiegung), first);
}

// Reads and writes a whole file, for the working notes as a crash leaves them.
QByteArray FileBytes(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The save's answer is lost, the program ends (normally, or killed: then only
// the working notes as they were when the answer was lost are left) and starts
// again while the late store arrives. The confirm of the same weighing after
// the start finds the stored weighing and books it once.
TEST_F(LateSaveTest, AnOpenSaveOutlivesARestart) {
    for (const bool killed : {false, true}) {
        const char* name = killed ? "killed" : "ended";
        m_sim.Reset();
        m_modul->SetLastPapdIdNr(0);
        const TSpeichernWiegungResult first = WeighLate();
        ASSERT_EQ(first.Status, Status::wssUngewiss) << name;
        EXPECT_FALSE(first.NichtPruefbar) << name << ": pending, not uncheckable";
        const QByteArray notesAtLoss = FileBytes(NotesFile());
        ASSERT_TRUE(notesAtLoss.contains("[OffeneSpeicherung]")) << name;

        m_modul.reset();
        if (killed) {
            ASSERT_TRUE(WriteFileBytes(NotesFile(), notesAtLoss));
        }
        ASSERT_TRUE(WaitForTheLateStore()) << name;
        Restart();
        EXPECT_TRUE(m_modul->SpeicherungUngewiss()) << name;
        EXPECT_TRUE(m_modul->OffeneSpeicherungBeschreibung().startsWith(
            QStringLiteral("Artikel R1001, 12,500 kg")))
            << name;

        SelectOrder(5001);
        const TSpeichernWiegungResult later = Weigh("R1001", 1000001, 12.5);
        EXPECT_TRUE(later.Saved()) << name << ": " << later.Info.toStdString();
        EXPECT_EQ(Count("DormakSavePpsPosDetail"), 1) << name;
        const QJsonArray stored = WeighingsOf(m_sim, 50011);
        ASSERT_EQ(stored.size(), 1) << name;
        EXPECT_EQ(later.PapdIdNr, stored[0][QStringLiteral("papd_idnr")].toInt()) << name;
        EXPECT_EQ(m_modul->LastPapdIdNr(), later.PapdIdNr) << name;
        EXPECT_FALSE(m_modul->SpeicherungUngewiss()) << name;
        EXPECT_FALSE(FileBytes(NotesFile()).contains("[OffeneSpeicherung]")) << name;
    }
}

// A check that keeps failing never locks saving for good: within the answer
// window nothing is sent; after it the operator is asked. Until the choice the
// same and every other weighing are refused, naming the open one; "Ja" sends
// it once, a give-up leaves a note for the order list and frees saving.
TEST_F(SpeichernTest, AnUncheckableSaveIsLeftToTheOperatorAfterItsWindow) {
    const std::int64_t wait = 2LL * TvykAppServerFunctions::Settings().RequestTimeoutMs;
    for (const bool aufgeben : {false, true}) {
        const char* name = aufgeben ? "given up" : "sent again";
        m_sim.Reset();
        SelectOrder(5001);
        m_sim.AddFault({{"command", "DormakSavePpsPosDetail"}, {"kind", "drop"}});
        m_sim.AddFault(ChecksFail(-1));
        const TSpeichernWiegungResult first = Weigh("R1001", 1000001, 12.5);
        EXPECT_EQ(first.Status, Status::wssUngewiss) << name;
        EXPECT_TRUE(first.NichtPruefbar) << name;
        EXPECT_FALSE(first.MussEntscheiden) << name << ": the server may still store it";

        m_steadyMs += wait;
        const TSpeichernWiegungResult held = m_modul->SpeichernWiegung(12.5, 0.5, 0.0);
        EXPECT_EQ(held.Status, Status::wssUngewiss) << name;
        EXPECT_TRUE(held.MussEntscheiden) << name;
        EXPECT_TRUE(held.Frage.contains(QStringLiteral("doppelt"))) << held.Frage.toStdString();
        // "Nein": the weighing stays refused, and so does any other.
        const TSpeichernWiegungResult other = Weigh("R1002", 1000010, 3.2);
        EXPECT_FALSE(other.Saved()) << name;
        EXPECT_TRUE(other.Info.contains(QStringLiteral("Artikel R1001, 12,500 kg")))
            << other.Info.toStdString();
        EXPECT_EQ(m_modul->SpeichernWiegung(3.2, 0.5, 0.0).Status, Status::wssNichtGespeichert);
        EXPECT_EQ(Count("DormakSavePpsPosDetail"), 1) << name;

        if (aufgeben) {
            m_modul->OffeneSpeicherungAufgeben();
            EXPECT_FALSE(m_modul->SpeicherungUngewiss());
            const QStringList notes = TMerkInfos(NotesFile()).ReadAufgegebene();
            ASSERT_EQ(notes.size(), 1);
            EXPECT_TRUE(notes[0].contains(QStringLiteral("Artikel R1001, 12,500 kg")))
                << notes[0].toStdString();
            m_modul->MerkInfos().ClearAufgegebene();
            continue;
        }
        m_modul->OffeneSpeicherungErneutSenden();
        const TSpeichernWiegungResult sent = Weigh("R1001", 1000001, 12.5);
        EXPECT_TRUE(sent.Saved()) << sent.Info.toStdString();
        EXPECT_FALSE(m_modul->SpeicherungUngewiss());
        EXPECT_EQ(Count("DormakSavePpsPosDetail"), 2);
        EXPECT_EQ(WeighingsOf(m_sim, 50011).size(), 1);
    }
}

// A held dose saves against the stock line it was taken from, not the
// goods-receipt list's current line; the open save is the same weighing only
// with that line. A check sends nothing and settles a stored save.
TEST_F(SpeichernTest, AnOpenSaveIsMatchedWithTheStockLineItWasTakenFrom) {
    const TWiegungsCharge held{1000002, 2, 11};  // the list stays on lot 1000001
    enum class Then { Check, RepeatWithTheLine, RepeatWithTheListsLine };
    for (const Then then : {Then::Check, Then::RepeatWithTheLine, Then::RepeatWithTheListsLine}) {
        const int name = static_cast<int>(then);
        m_sim.Reset();
        SelectOrder(5001);
        const TSpeichernWiegungResult nothing = m_modul->OffeneSpeicherungPruefen();
        EXPECT_EQ(nothing.Status, Status::wssNichtGespeichert) << name;
        EXPECT_TRUE(nothing.Info.isEmpty()) << name;

        m_sim.AddFault({{"command", "DormakSavePpsPosDetail"}, {"kind", "cut"}});
        m_sim.AddFault(ChecksFail(1));
        TvykPaPosListe& pos = *m_modul->PaPosListe();
        ASSERT_TRUE(pos.SucheArtikel("R1001", QStringLiteral("100001000001"), 3));
        ASSERT_TRUE(m_modul->LbsListe()->Load(1000001, m_modul->Config().LoIdNrAbgang, 0,
                                              pos.dsPap(), false));
        const TSpeichernWiegungResult first = m_modul->SpeichernWiegung(12.5, 0.5, 0.0, held);
        ASSERT_EQ(first.Status, Status::wssUngewiss) << name;
        const QJsonArray saves = m_sim.Requests("DormakSavePpsPosDetail");
        EXPECT_EQ(vykRequestParam(saves[0], "LzrIdnr"), "1000002");
        EXPECT_EQ(vykRequestParam(saves[0], "LbsIdnr"), "2");
        EXPECT_EQ(vykRequestParam(saves[0], "Lagerplatz"), "11");

        TSpeichernWiegungResult settled;
        switch (then) {
            case Then::Check:
                settled = m_modul->OffeneSpeicherungPruefen();
                break;
            case Then::RepeatWithTheLine:
                settled = m_modul->SpeichernWiegung(12.5, 0.5, 0.0, held);
                break;
            case Then::RepeatWithTheListsLine:
                settled = m_modul->SpeichernWiegung(12.5, 0.5, 0.0);
                break;
        }
        const QJsonArray stored = WeighingsOf(m_sim, 50011);
        ASSERT_EQ(stored.size(), 1) << name;
        EXPECT_EQ(stored[0][QStringLiteral("papd_lzr_idnr")].toInt(), 1000002) << name;
        if (then == Then::RepeatWithTheListsLine) {
            // Another weighing: told that the open one is stored, and not sent.
            EXPECT_FALSE(settled.Saved()) << name;
            EXPECT_TRUE(settled.Info.contains(QStringLiteral("doch gespeichert")))
                << settled.Info.toStdString();
        } else {
            EXPECT_TRUE(settled.Saved()) << name << ": " << settled.Info.toStdString();
            EXPECT_EQ(settled.PapdIdNr, stored[0][QStringLiteral("papd_idnr")].toInt()) << name;
        }
        EXPECT_FALSE(m_modul->SpeicherungUngewiss()) << name;
        EXPECT_EQ(Count("DormakSavePpsPosDetail"), 1) << name;
    }
}

// The state of an order row, wherever the list stands.
int RowStatus(const TvykMemTable& orders, int pakIdNr) {
    int status = -1;
    orders.ForEachRecord([&](const TvykRecordRef& row) {
        if (row.Value(QStringLiteral("pak_idnr")).toInt() == pakIdNr) {
            status = row.Value(QStringLiteral("pak__ws_status")).toInt();
        }
    });
    return status;
}

// An open save found while another order is current is settled with its own
// order's work (the automatic control and posting of 5002), and the state the
// server reports goes into 5002's row, not into the current one.
TEST_F(SpeichernTest, AnOpenSaveSettledUnderAnotherOrderWritesItsOwnRow) {
    SelectOrder(5002);
    ASSERT_EQ(Weigh("R1001", 1000001, 2.0).Status, Status::wssGespeichert);
    m_sim.AddFault({{"command", "DormakSavePpsPosDetail"}, {"kind", "cut"}});
    m_sim.AddFault(ChecksFail(1));
    ASSERT_EQ(Weigh("R1004", 1000030, 1.25).Status, Status::wssUngewiss);

    MoveToOrder(5001);  // the same list: 5002's row stays in it
    ASSERT_EQ(Kopf().PakIdNr(), 5001);
    const int stateOf5001 = RowStatus(Orders(), 5001);
    const int stateOf5002 = RowStatus(Orders(), 5002);
    const TSpeichernWiegungResult settled = m_modul->OffeneSpeicherungPruefen();
    EXPECT_EQ(settled.Status, Status::wssGespeichert) << settled.Info.toStdString();
    EXPECT_EQ(Count("DormakDoLagerbuchen"), 1);
    EXPECT_EQ(Kopf().PakIdNr(), 5001);
    EXPECT_EQ(RowStatus(Orders(), 5001), stateOf5001);
    EXPECT_NE(RowStatus(Orders(), 5002), stateOf5002);
    EXPECT_GT(RowStatus(Orders(), 5002), 1);
}

// An unknown posting is kept in the working notes across a restart. Wherever
// the operator answers "Ja" (the weighing view's retry, the control view's
// posting), the state is read first, and when it cannot be read the posting is
// sent, as the question says.
TEST_F(SpeichernTest, AnUnknownPostingOutlivesARestartAndItsJaSendsAlike) {
    for (const bool kontrollView : {false, true}) {
        const char* name = kontrollView ? "control view" : "weighing view";
        m_sim.Reset();
        SelectOrder(5002);
        Weigh("R1001", 1000001, 2.0);
        m_sim.AddFault({{"command", "DormakDoLagerbuchen"}, {"kind", "drop"}});
        ASSERT_EQ(Weigh("R1004", 1000030, 1.25).Status, Status::wssBuchungFehler) << name;
        ASSERT_TRUE(m_modul->LagerbuchungUngewiss(5002)) << name;
        if (kontrollView) {
            Restart();
            EXPECT_TRUE(m_modul->LagerbuchungUngewiss(5002)) << name;
            const TKontrollResult asked = m_modul->DoLagerbuchen(5002);
            EXPECT_EQ(asked.Ausgang, TKontrollAusgang::kaUngewiss) << name;
            EXPECT_TRUE(asked.MussEntscheiden) << name;
            EXPECT_FALSE(asked.Frage.isEmpty()) << name;
        }
        EXPECT_EQ(Count("DormakDoLagerbuchen"), 1) << name;

        m_sim.AddFault({{"command", "DormakSetPpsKopfStatus"}, {"kind", "http"}, {"status", 500}});
        const bool success = kontrollView ? m_modul->DoLagerbuchen(5002, true).Success()
                                          : m_modul->OffeneBuchungNachholen(true).Success();
        EXPECT_TRUE(success) << name;
        EXPECT_EQ(Count("DormakDoLagerbuchen"), 2) << name;
        EXPECT_GT(PostingsOf(m_sim, 5002), 0) << name;
        EXPECT_FALSE(m_modul->LagerbuchungUngewiss(5002)) << name;
        EXPECT_TRUE(TMerkInfos(NotesFile()).ReadUngewisseBuchungen().isEmpty()) << name;
    }
}

// A container's control whose answer was lost and that cannot be checked is
// kept across a restart; within its answer window nothing is sent, after it
// the controller chooses,
// and "Ja" sends it once more.
TEST_F(SpeichernTest, AnUncheckableControlOutlivesARestartAndIsLeftToTheController) {
    const QString barcode = QStringLiteral("10%1").arg(1000001, 10, 10, QLatin1Char('0'));
    auto control = [&] {
        TvykPaPosListe& pos = *m_modul->PaPosListe();
        EXPECT_TRUE(pos.SucheArtikel("R1001", barcode, 3));
        EXPECT_TRUE(m_modul->LbsListe()->Load(1000001, m_modul->Config().LoIdNrAbgang, 0,
                                              pos.dsPap(), true));
        return m_modul->SpeichernKontrolleA(barcode, 5004, 50043, 1000001, pos.Stueckelung());
    };
    SelectOrder(5004, TViewModus::vmKontolle);
    m_sim.AddFault({{"command", "DormakSavePpsPosKontrolle"}, {"kind", "drop"}});
    m_sim.AddFault({{"command", "GetPaPosListeDetail_Dormak"},
                    {"kind", "http"},
                    {"status", 500},
                    {"count", -1}});
    const TKontrollResult lost = control();
    EXPECT_EQ(lost.Ausgang, TKontrollAusgang::kaUngewiss);
    EXPECT_FALSE(lost.MussEntscheiden);

    Restart();
    ASSERT_TRUE(m_modul->KontrolleUngewiss());
    SelectOrder(5004, TViewModus::vmKontolle);
    const TKontrollResult within = control();
    EXPECT_EQ(within.Ausgang, TKontrollAusgang::kaUngewiss);
    EXPECT_FALSE(within.MussEntscheiden);

    const std::int64_t wait = 2LL * TvykAppServerFunctions::Settings().RequestTimeoutMs;
    m_now = m_now.addMSecs(wait);
    m_steadyMs += wait;
    const TKontrollResult after = control();
    EXPECT_EQ(after.Ausgang, TKontrollAusgang::kaUngewiss);
    EXPECT_TRUE(after.MussEntscheiden);
    EXPECT_TRUE(after.Frage.contains(QStringLiteral("Referenz ") + barcode))
        << after.Frage.toStdString();
    EXPECT_EQ(Count("DormakSavePpsPosKontrolle"), 1);

    m_modul->OffeneKontrolleErneutSenden();
    EXPECT_TRUE(control().Success());
    EXPECT_FALSE(m_modul->KontrolleUngewiss());
    EXPECT_EQ(Count("DormakSavePpsPosKontrolle"), 2);
    EXPECT_FALSE(FileBytes(NotesFile()).contains("[OffeneKontrolle]"));
}

// A posting left outstanding (here: the order state could not be read) is kept
// in the working notes: after a restart it is still outstanding, is posted once
// with its receipt, and its note is cleared.
TEST_F(SpeichernTest, AnOutstandingPostingOutlivesARestart) {
    SelectOrder(5002);
    Weigh("R1001", 1000001, 2.0);
    m_sim.AddFault({{"command", "DormakSetPpsKopfStatus"}, {"kind", "http"}, {"status", 500}});
    ASSERT_EQ(Weigh("R1004", 1000030, 1.25).Status, Status::wssBuchungFehler);
    ASSERT_TRUE(m_modul->HatOffeneBuchung());
    EXPECT_TRUE(FileBytes(NotesFile()).contains("[OffeneBuchung]"));

    Restart();
    ASSERT_TRUE(m_modul->HatOffeneBuchung());
    EXPECT_EQ(m_modul->OffeneBuchungPakIdNr(), 5002);
    const TSpeichernWiegungResult settled = m_modul->OffeneBuchungNachholen();
    EXPECT_EQ(settled.Status, Status::wssGespeichert) << settled.Info.toStdString();
    EXPECT_EQ(settled.PakStatus, 4);
    EXPECT_FALSE(m_modul->HatOffeneBuchung());
    EXPECT_FALSE(FileBytes(NotesFile()).contains("[OffeneBuchung]"));
    const QJsonArray postings = m_sim.Requests("DormakDoLagerbuchen");
    ASSERT_EQ(postings.size(), 1);
    EXPECT_EQ(vykRequestParam(postings[0], "Zugang"), "True");

    Restart();
    EXPECT_FALSE(m_modul->HatOffeneBuchung());
}

}  // namespace
