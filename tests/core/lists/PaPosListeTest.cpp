/*
 * Checks the list of an order's positions against a simulated server: which position is current,
 * whether a weight fits its tolerance band, and what the list sends when it locks, saves or
 * controls. SetUp seeds two orders and builds a fresh list; Select loads order 7001 and makes a
 * position current through SucheArtikel, on which the tolerance checks and saves build. The list
 * keeps the current position's values apart from the row in dsPap, so loads, saves and locks
 * change them at different moments. Faults added to the simulator stand in for refusals and
 * altered answers.
 */
#include "core/PaPosDetailListe.h"
#include "core/PaPosListe.h"
#include "core/lists/ListsTest.h"
#include "foundation/Consts.h"

#include <QLocale>

#include <memory>

namespace {

// Order 7001: B positions whose tolerance band the cases below know; T01 and T04
// have 4 kg weighed already. Order 7002: one whole-container position (A).
QJsonObject TestOrders() {
    const auto position = [](int id, const char* kind, const char* artnr, double menge) {
        return QJsonObject{{"pap_idnr", id},
                           {"pap_pos", id % 100},
                           {"kind", kind},
                           {"pap_artnr", artnr},
                           {"menge_wiegung", menge}};
    };
    QJsonObject a05{
        {"pap_idnr", 70021}, {"pap_pos", 10}, {"kind", "A"}, {"pap_artnr", "T05"}, {"anz_ge", 2}};
    // The last two numbers given to SimArticle act as the tolerance in percent, the first for
    // quantities above 0.1 and the second for those up to 0.1. T04 has 25 for both, so its 8 kg
    // give the wide band 6 to 10.
    return {
        {"articles", QJsonArray{SimArticle("T01", 10, 2, 5), SimArticle("T02", 10, 2, 5),
                                SimArticle("T03", 10, 2, 5), SimArticle("T04", 10, 25, 25),
                                SimArticle("T05", 10, 1, 2)}},
        {"stock", QJsonArray{SimStock(9001, 1009001, "T01", 11, 30, 100),
                             SimStock(9004, 1009004, "T04", 11, 30, 100),
                             SimStock(9005, 1009005, "T05", 12, 30, 100)}},
        {"orders",
         QJsonArray{
             QJsonObject{
                 {"pak_idnr", 7001},
                 {"bereich", "1"},
                 {"pak_artnr", "P2001"},
                 {"pak_menge", 100},
                 {"positions",
                  QJsonArray{position(70011, "B", "T01", 10), position(70012, "B", "T02", 0.1),
                             position(70013, "B", "T03", 0.1001), position(70014, "B", "T04", 8)}},
                 {"weighings",
                  QJsonArray{QJsonObject{{"pap_idnr", 70011}, {"lbsidnr", 9001}, {"menge", 4}},
                             QJsonObject{{"pap_idnr", 70014}, {"lbsidnr", 9004}, {"menge", 4}}}}},
             QJsonObject{{"pak_idnr", 7002},
                         {"bereich", "1"},
                         {"pak_artnr", "P2001"},
                         {"pak_menge", 100},
                         {"positions", QJsonArray{a05}}}}}};
}

class PaPosListeTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        ASSERT_TRUE(m_sim.Seed(TestOrders()));
        m_list = NewList(kWaage);
    }

    // Takes the scale as a parameter so that a second list can compete with m_list for the same
    // lock.
    std::unique_ptr<TvykPaPosListe> NewList(const QString& waage) const {
        return std::make_unique<TvykPaPosListe>(nullptr, Host(), kMandant, waage, kBereich, kUserId,
                                                kLoAbgang);
    }

    // Loads order 7001 and selects the position of artnr.
    void Select(const char* artnr, int decimals = 3) {
        // Loads only while another order or none is in the list, so a second Select keeps the rows
        // as earlier steps left them. The ASSERT leaves just this helper; the calling test goes on
        // after a failure.
        ASSERT_TRUE(m_list->PakIdNr() == 7001 || m_list->Load(7001, TViewModus::vmBWiegung))
            << m_list->LastError().toStdString();
        // The barcode is the same for each article; it has to be non-empty, because without one
        // SucheArtikel leaves no position current.
        ASSERT_TRUE(m_list->SucheArtikel(artnr, QStringLiteral("100001009001"), decimals));
    }

    std::unique_ptr<TvykPaPosListe> m_list;
};

TEST_F(PaPosListeTest, TheBandIsCentredOnTheRequiredQuantity) {
    // For T02 the band is 0.1 plus or minus 5 percent, 0.095 to 0.105. For T03, 2 percent of
    // 0.1001 is 0.002002, so the slightly larger quantity has the narrower band. bereich is the
    // text for the operator, rounded to three places.
    const struct {
        const char* artnr;
        double bedarf, gewogen, min, max;
        const char* bereich;
    } cases[] = {
        {"T01", 10, 4, 9.8, 10.2, "9,800 kg - 10,200 kg"},              // above 0.1: ch_wieget1
        {"T02", 0.1, 0, 0.095, 0.105, "0,095 kg - 0,105 kg"},           // exactly 0.1: ch_wieget2
        {"T03", 0.1001, 0, 0.098098, 0.102102, "0,098 kg - 0,102 kg"},  // just above: ch_wieget1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.artnr);
        Select(c.artnr, 4);
        EXPECT_DOUBLE_EQ(m_list->MengeBedarf(), c.bedarf);
        EXPECT_DOUBLE_EQ(m_list->MengeGewogen(), c.gewogen);
        EXPECT_NEAR(m_list->MengeOffen(), c.bedarf - c.gewogen, 1e-12);
        EXPECT_NEAR(m_list->ToleranzMin(), c.min, 1e-12);
        EXPECT_NEAR(m_list->ToleranzMax(), c.max, 1e-12);
        EXPECT_EQ(m_list->Toleranzbereich(), c.bereich);
    }
}

TEST_F(PaPosListeTest, AWeightIsJudgedByTheTotalWithInclusiveBounds) {
    // value is added to the 4 kg already weighed and the sum is held against the band, while diff
    // is the required quantity less that sum. T01 with 6.3 makes 10.3, above 10.2, and a diff of
    // -0.3; T04 with 2.0 makes exactly 6, still inside, with 2.0 left.
    const struct {
        const char* artnr;
        double value;
        bool inside;
        QColor colour;
        double diff;
    } cases[] = {
        {"T01", 6.0, true, TvykPaPosListe::clGreen, 0.0},  // band 9.8 .. 10.2, 4 weighed
        {"T01", 6.3, false, TvykPaPosListe::clRed, -0.3},
        {"T04", 2.0, true, TvykPaPosListe::clGreen, 2.0},  // band 6 .. 10, 4 weighed
        {"T04", 6.0, true, TvykPaPosListe::clGreen, -2.0},
        {"T04", 1.999, false, TvykPaPosListe::clRed, 2.001},
        {"T04", 6.001, false, TvykPaPosListe::clRed, -2.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.artnr << " + " << c.value);
        Select(c.artnr);
        double diff = 99.0;
        QColor colour;
        EXPECT_EQ(m_list->CheckToleranz(c.value, diff, colour), c.inside);
        EXPECT_EQ(colour, c.colour);
        EXPECT_NEAR(diff, c.diff, 1e-9);
    }
    // A weight of zero is not judged: the colour turns white and diff keeps its old value, so a
    // caller must not rely on diff afterwards.
    double diff = 99.0;
    QColor colour = Qt::black;
    EXPECT_FALSE(m_list->CheckToleranz(0.0, diff, colour));
    EXPECT_EQ(colour, TvykPaPosListe::clWhite);
    EXPECT_EQ(diff, 99.0);
}

TEST_F(PaPosListeTest, ArticleSearchSelectsOrClearsThePosition) {
    ASSERT_TRUE(m_list->Load(5001, TViewModus::vmBWiegung));
    ASSERT_TRUE(m_list->SucheArtikel(QStringLiteral("R1001"), QStringLiteral("100001000001"), 3));
    EXPECT_EQ(m_list->PapIdNr(), 50011);
    EXPECT_EQ(m_list->ArtikelNr(), "R1001");
    EXPECT_EQ(m_list->ArtikelBez(), "Speisesalz jodiert");
    EXPECT_EQ(m_list->ArtikelEinh(), "kg");
    // 38 characters are a GUID of 36 with its two braces.
    EXPECT_EQ(m_list->PosGuid().size(), 38);
    EXPECT_DOUBLE_EQ(m_list->Stueckelung(), 25.0);
    EXPECT_EQ(m_list->LpIdNrFix(), 11);
    EXPECT_EQ(m_list->LpKz(), "HL-01-01");
    EXPECT_EQ(m_list->Barcode(), "100001000001");
    // The label's position view stands on the same article.
    EXPECT_EQ(m_list->dsPapDruck()->CurrentRecord().Value(QStringLiteral("pap_artnr")), "R1001");

    // Found, but without a barcode: no position is current; place and packing size stay.
    EXPECT_TRUE(m_list->SucheArtikel(QStringLiteral("R1001"), QString(), 3));
    // A true result says only that the article is in the list. Whether a position is current has
    // to be read from PapIdNr, which is 0 here.
    EXPECT_EQ(m_list->PapIdNr(), 0);
    EXPECT_EQ(m_list->ArtikelNr(), VYK_EMPTY_STR);
    EXPECT_EQ(m_list->PosGuid(), "");
    EXPECT_EQ(m_list->LpIdNrFix(), 11);
    EXPECT_DOUBLE_EQ(m_list->Stueckelung(), 25.0);

    EXPECT_FALSE(
        m_list->SucheArtikel(QStringLiteral("r1001"), QStringLiteral("1"), 3));  // exact case
    EXPECT_EQ(m_list->PapIdNr(), 0);
    EXPECT_DOUBLE_EQ(m_list->ToleranzMax(), 0.0);
}

TEST_F(PaPosListeTest, LoadSendsModeOrderStoreAndAreaAndKeepsTheCurrentPosition) {
    Select("T01");
    ASSERT_TRUE(m_list->Load(7001, TViewModus::vmCWiegung));
    EXPECT_EQ(LastParams(QStringLiteral("GetPaPosListe_Dormak")),
              QStringList({"Mode=1", "PakIdNr=7001", "LoIdNr=1", "Bereich=1"}));
    EXPECT_EQ(m_list->dsPap()->RecordCount(), 0);  // no C positions
    // The rows are gone, but PapIdNr and MengeBedarf still describe T01, since Load does not touch
    // the current position's values.
    EXPECT_EQ(m_list->PapIdNr(), 70011);
    EXPECT_DOUBLE_EQ(m_list->MengeBedarf(), 10.0);

    // Resets the order number too, so Select would load again, and leaves dsPap open but empty.
    m_list->ClearPosDaten();
    EXPECT_EQ(m_list->PakIdNr(), 0);
    EXPECT_TRUE(m_list->dsPap()->Active());
    EXPECT_EQ(m_list->dsPap()->RecordCount(), 0);
}

TEST_F(PaPosListeTest, LockingReadsTheServersQuantityAndARefusalLeavesItAlone) {
    Select("T01");
    std::int32_t papdIdNr = 0;
    // The server now has 4 + 1.5 = 5.5 kg while the list still says 4, so the checks below can
    // tell which of the two a lock takes.
    ASSERT_TRUE(m_list->SpeichernWiegung(1.5, 0.5, 0, 1009001, 9001, 11, kMandant, papdIdNr));
    EXPECT_DOUBLE_EQ(m_list->MengeGewogen(), 4.0);  // a save does not change it

    QString meldung = QStringLiteral("alt");
    ASSERT_TRUE(m_list->LockUnlockPosition(7001, 70011, 3, true, meldung));
    EXPECT_EQ(meldung, "");
    EXPECT_DOUBLE_EQ(m_list->MengeGewogen(), 5.5);
    EXPECT_EQ(LastParams(QStringLiteral("DormakPaPosLockUnlock")),
              QStringList({"PakIdNr=7001", "PapIdNr=70011", "WaagenName=B", "Sperre=True"}));

    // Scale B holds the lock, so a list for scale C is refused, and the reason is handed out in
    // meldung.
    const auto otherScale = NewList(QStringLiteral("C"));
    EXPECT_FALSE(otherScale->LockUnlockPosition(7001, 70011, 3, true, meldung));
    EXPECT_EQ(meldung, "Position wird bereits an Waage B gewogen!");

    m_sim.AddFault({{"command", "DormakPaPosLockUnlock"}, {"kind", "refuse_lock"}, {"text", "X"}});
    EXPECT_FALSE(m_list->LockUnlockPosition(7001, 70011, 3, true, meldung));
    EXPECT_EQ(meldung, "X");
    EXPECT_DOUBLE_EQ(m_list->MengeGewogen(), 5.5);

    // The answer is made to carry 99 as its MengeIst. That 5.5 survives shows that an unlock does
    // not take over the quantity, unlike a lock.
    m_sim.AddFault({{"command", "DormakPaPosLockUnlock"},
                    {"kind", "params"},
                    {"values", QJsonObject{{"MengeIst", "99"}}}});
    ASSERT_TRUE(m_list->LockUnlockPosition(7001, 70011, 3, false, meldung));
    EXPECT_DOUBLE_EQ(m_list->MengeGewogen(), 5.5);  // an unlock never changes it
    EXPECT_EQ(LastParams(QStringLiteral("DormakPaPosLockUnlock")).last(), "Sperre=False");
}

TEST_F(PaPosListeTest, SavingAWeighingSendsItsParametersRoundedAndUpdatesTheRow) {
    Select("T01", 4);
    const QString guid = m_list->PosGuid();
    std::int32_t papdIdNr = 0;
    // With four decimals chosen in Select, 1.23456 is sent as 1.2346, 0.45678 as 0.4568 and
    // 0.00005 as 0.0001. Status is 1 because 4 + 1.2346 = 5.2346 lies below the lower bound of
    // 9.8.
    ASSERT_TRUE(
        m_list->SpeichernWiegung(1.23456, 0.45678, 0.00005, 1009001, 9001, 11, kMandant, papdIdNr))
        << m_list->LastError().toStdString();
    EXPECT_EQ(
        LastParams(QStringLiteral("DormakSavePpsPosDetail")),
        QStringList({"PakIdNr=7001", "PapIdNr=70011", "Mandant=M01", "Bereich=1", "LzrIdnr=1009001",
                     "LbsIdnr=9001", "Lagerplatz=11", "ArtikelNr=T01", "Guid=" + guid,
                     "Menge=1.2346", "MengeKorrketur=0.0001", "LbsIdnr2=9001", "Tara=0.4568",
                     "Status=1", "Mode=0", "Barcode=100001009001", "Abgang=True"}));
    EXPECT_GT(papdIdNr, 0);
    EXPECT_FALSE(m_list->WiegeMengeVollstaendig());
    // The barcode is used up by a successful save, so the next weighing has to go through
    // SucheArtikel again.
    EXPECT_EQ(m_list->Barcode(), "");
    // The new sum goes into the row as papd_menge at once, but MengeGewogen waits for the next
    // selection or lock.
    EXPECT_DOUBLE_EQ(m_list->MengeGewogen(), 4.0);
    const TvykRecordRef row = m_list->dsPap()->CurrentRecord();
    EXPECT_EQ(row.Value(QStringLiteral("pap_idnr")).toInt(), 70011);
    EXPECT_DOUBLE_EQ(row.Value(QStringLiteral("papd_menge")).toDouble(), 5.2346);
    EXPECT_EQ(row.Value(QStringLiteral("pap__ws_status")).toInt(), 1);

    // Reselected, the rest completes the position inside the band.
    ASSERT_TRUE(m_list->SucheArtikel(QStringLiteral("T01"), QStringLiteral("100001009001"), 4));
    std::int32_t second = 0;
    // 5.2346 + 4.7654 = 10.0 lies inside 9.8 to 10.2, hence Status 2. With the old 4.0 the sum
    // would be 8.7654 and the status 1, so the search must have taken the weighed quantity from
    // the updated row.
    ASSERT_TRUE(m_list->SpeichernWiegung(4.7654, 0.5, 0, 1009001, 9001, 11, kMandant, second));
    EXPECT_GT(second, papdIdNr);
    EXPECT_TRUE(m_list->WiegeMengeVollstaendig());
    EXPECT_TRUE(LastParams(QStringLiteral("DormakSavePpsPosDetail")).contains("Status=2"));
    EXPECT_EQ(m_list->dsPap()->CurrentRecord().Value(QStringLiteral("pap__ws_status")).toInt(), 2);
}

TEST_F(PaPosListeTest, SavingWithoutAPositionOrAgainstARefusalSendsOrKeepsNothing) {
    Select("T01");
    m_sim.AddFault({{"command", "DormakSavePpsPosDetail"},
                    {"kind", "error"},
                    {"code", "W9"},
                    {"text", "nein"}});
    std::int32_t papdIdNr = -5;
    EXPECT_FALSE(m_list->SpeichernWiegung(1, 0, 0, 1009001, 9001, 11, kMandant, papdIdNr));
    EXPECT_EQ(papdIdNr, -5);
    // Kept after a failed save, so that the weighing can be saved again.
    EXPECT_EQ(m_list->Barcode(), "100001009001");

    m_list->SucheArtikel(QStringLiteral("T01"), QStringLiteral("100001009001"), 3);
    m_list->ClearPos();
    // ClearPos drops the position but not the barcode. The save then stops before it sends, which
    // the unchanged number of requests proves.
    const int sent = Requests(QStringLiteral("DormakSavePpsPosDetail")).size();
    EXPECT_FALSE(m_list->SpeichernWiegung(1, 0, 0, 1009001, 9001, 11, kMandant, papdIdNr));
    EXPECT_EQ(Requests(QStringLiteral("DormakSavePpsPosDetail")).size(), sent);
    EXPECT_EQ(m_list->Barcode(), "100001009001");
}

TEST_F(PaPosListeTest, ControlSavesAndOrderStateSendTheirOwnParameters) {
    ASSERT_TRUE(m_list->Load(7002, TViewModus::vmKontolle));
    EXPECT_EQ(m_list->GetGebindeOffenKontrolliert(7002), "  Gebinde: 0 / 2");
    std::int32_t state = -1;
    // The list's barcode, set by the article search, is the one that is sent.
    ASSERT_TRUE(m_list->SucheArtikel(QStringLiteral("T05"), QStringLiteral("100001009005"), 3));
    // Article number and Guid are not among the arguments; they come from the current position, so
    // the search has to come first.
    ASSERT_TRUE(m_list->SpeichernKontrolleA(QStringLiteral("100001009005"), kMandant, 7002, 70021,
                                            1009005, 9005, 12, 10.0, state))
        << m_list->LastError().toStdString();
    EXPECT_EQ(state, 3);
    EXPECT_EQ(LastParams(QStringLiteral("DormakSavePpsPosKontrolle")),
              QStringList({"PakIdNr=7002", "PapIdNr=70021", "LzrIdnr=1009005", "LbsIdnr=9005",
                           "Barcode=100001009005", "Lagerplatz=12", "Menge=10", "Mandant=M01",
                           "ArtikelNr=T05", "Guid=" + m_list->PosGuid(), "Bereich=1"}));
    ASSERT_TRUE(m_list->Load(7002, TViewModus::vmKontolle));
    EXPECT_EQ(m_list->GetGebindeOffenKontrolliert(7002), "  Gebinde: 1 / 2");
    EXPECT_EQ(m_list->GetGebindeOffenKontrolliert(4711), "  Gebinde: 0 / 0");

    // The seed data give the weighings no papd_idnr, so a detail list of order 7001 has to supply
    // one.
    TvykPaPosDetailListe details(nullptr, Host(), kMandant, kWaage, kUserId);
    ASSERT_TRUE(details.Load(7001));
    const int weighing =
        details.dsPapdBC()->CurrentRecord().Value(QStringLiteral("papd_idnr")).toInt();
    state = -1;
    // The order is taken from the argument: m_list still holds 7002 while a weighing of 7001 is
    // controlled.
    ASSERT_TRUE(m_list->SpeichernKontrolleBC(7001, weighing, state));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(LastParams(QStringLiteral("DormakSavePpsPosKontrolle")),
              QStringList({"PakIdNr=7001", "PapdIdNr=" + QString::number(weighing), "Bereich=1"}));

    state = -1;
    ASSERT_TRUE(m_list->SpeichernKopfStatus(7001, state));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(LastParams(QStringLiteral("DormakSetPpsKopfStatus")),
              QStringList({"PakIdNr=7001", "Bereich=1"}));

    // Without their ids nothing is sent.
    const int sent = m_sim.Requests().size();
    // Both control saves set state to 0 when an id is missing, whereas SpeichernKopfStatus leaves
    // the caller's -1 standing.
    state = -1;
    EXPECT_FALSE(m_list->SpeichernKontrolleA(QStringLiteral("x"), kMandant, 7002, 70021, 0, 9005,
                                             12, 10.0, state));
    EXPECT_EQ(state, 0);
    state = -1;
    EXPECT_FALSE(m_list->SpeichernKontrolleBC(7001, 0, state));
    EXPECT_EQ(state, 0);
    state = -1;
    EXPECT_FALSE(m_list->SpeichernKopfStatus(0, state));
    EXPECT_EQ(state, -1);
    EXPECT_EQ(m_sim.Requests().size(), sent);
}

TEST_F(PaPosListeTest, QuantitiesForTheOperatorAreGermanWhateverTheProcessLocale) {
    // With the C locale as default, a plain conversion would write a decimal point and no German
    // grouping; the expected texts show that the list picks the German format itself.
    QLocale::setDefault(QLocale::c());
    Select("T01");
    EXPECT_EQ(m_list->MakeWertEinh(1234.5), "1.234,500 kg");
    EXPECT_EQ(m_list->MakeWertEinhDezimalstellen(1234.5678, 2), "1.234,57 kg");
}

TEST_F(PaPosListeTest, SampleRowForTheLabelDesigner) {
    m_list->MakeDummyDaten();
    ASSERT_EQ(m_list->dsPap()->RecordCount(), 1);
    ASSERT_EQ(m_list->dsPapDruck()->RecordCount(), 1);
    const TvykRecordRef row = m_list->dsPap()->CurrentRecord();
    EXPECT_EQ(row.Value(QStringLiteral("pap_idnr")).toInt(), -2);
    EXPECT_EQ(row.Value(QStringLiteral("pap_artnr")).toString(), "ROHS04119");
    EXPECT_EQ(row.Value(QStringLiteral("artbez")).toString(), "Brätphosphat neutral");
    EXPECT_DOUBLE_EQ(row.Value(QStringLiteral("menge_wiegung")).toDouble(), 5.346);
    EXPECT_DOUBLE_EQ(row.Value(QStringLiteral("papd_menge")).toDouble(), 5.349);
}

}  // namespace

TEST(PaPosListeBand, ATotalOnABoundWithBinaryNoiseIsOnIt) {
    const double total = 0.1 + 0.2;  // 0.30000000000000004
    // Both bounds are 0.3, so the band has no width. The sum exceeds 0.3 by binary rounding alone,
    // and a bare comparison would refuse it; the slack has to stay below 0.0001, as the next two
    // checks show.
    EXPECT_TRUE(TvykPaPosListe::IsInBand(0.3, total, 0.3));
    EXPECT_FALSE(TvykPaPosListe::IsInBand(0.3, 0.3001, 0.3));
    EXPECT_FALSE(TvykPaPosListe::IsInBand(0.3, 0.2999, 0.3));
}
