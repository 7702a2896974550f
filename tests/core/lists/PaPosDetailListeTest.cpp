/*
 * Runs the list of an order's weighings against a simulated server and checks what its two views
 * and its counters show. SetUp seeds the simulator and loads order 7003, so every case starts from
 * the same three records. dsPapdA holds all of them, while dsPapdBC shows just those that a filter
 * on papd_wiegetyp lets through. The cases then add a record locally, swap the filter or put in
 * sample data, and read the effect back from the views.
 */
#include "core/PaPosDetailListe.h"
#include "core/lists/ListsTest.h"

namespace {

// Order 7003 with a B weighing, a C weighing and the control record of a whole
// container (type 99, controlled).
QJsonObject TestDetails() {
    // pap_pos comes from the last two digits of the id, so 70031 becomes position 31. Each
    // position gets anz_ge 2, whatever its kind.
    const auto position = [](int id, const char* kind, const char* artnr, double menge) {
        return QJsonObject{{"pap_idnr", id},     {"pap_pos", id % 100},    {"kind", kind},
                           {"pap_artnr", artnr}, {"menge_wiegung", menge}, {"anz_ge", 2}};
    };
    // The record hangs on its position through pap_idnr and carries no id of its own, so a test
    // that needs papd_idnr has to read it from the loaded list.
    const auto weighing = [](int pap, int lbs, double menge, int kind, bool controlled) {
        return QJsonObject{{"pap_idnr", pap},
                           {"lbsidnr", lbs},
                           {"menge", menge},
                           {"kind", kind},
                           {"kontrolliert", controlled}};
    };
    return {{"articles", QJsonArray{SimArticle("T09", 25, 1, 2), SimArticle("T10", 5, 1, 2)}},
            {"stock", QJsonArray{SimStock(9401, 1009401, "T09", 11, 30, 100),
                                 SimStock(9402, 1009402, "T10", 11, 30, 100)}},
            {"orders", QJsonArray{QJsonObject{
                           {"pak_idnr", 7003},
                           {"bereich", "1"},
                           {"pak_artnr", "P2001"},
                           {"positions", QJsonArray{position(70031, "B", "T09", 5),
                                                    position(70032, "C", "T10", 2),
                                                    position(70033, "A", "T09", 0)}},
                           {"weighings", QJsonArray{weighing(70031, 9401, 1.0, 1, false),
                                                    weighing(70032, 9402, 0.5, 2, false),
                                                    weighing(70033, 9401, 25, 99, true)}}}}}};
}

class PaPosDetailListeTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        ASSERT_TRUE(m_sim.Seed(TestDetails()));
        ASSERT_TRUE(m_list.Load(7003)) << m_list.LastError().toStdString();
    }

    // The base class is built first, so m_sim can already give its address when this initializer
    // runs; the order itself follows in SetUp.
    TvykPaPosDetailListe m_list{nullptr, ListsTest::m_sim.HttpUrl(), kMandant, kWaage, kUserId};
};

TEST_F(PaPosDetailListeTest, WeighingsInOneViewEveryRecordInTheOther) {
    EXPECT_EQ(LastParams(QStringLiteral("GetPaPosListeDetail_Dormak")),
              QStringList({"PakIdNr=7003"}));
    // SpeichernToPapdBC at the end of the first pass loads again, and the second pass must find
    // the same counts. Rows added to those already there would give 4 and 6.
    for (int load = 0; load < 2; ++load) {  // the second load starts from open tables
        SCOPED_TRACE(load);
        EXPECT_EQ(m_list.dsPapdBC()->RecordCount(), 2);
        EXPECT_EQ(m_list.dsPapdA()->RecordCount(), 3);
        EXPECT_TRUE(m_list.dsPapdA()->Active());
        // One controlled record out of three: the type 99 row counts in both numbers, although
        // dsPapdBC hides it.
        EXPECT_EQ(m_list.GetMengeOffenKontrolliert(7003), "Wiegungen: 1 / 3");
        EXPECT_EQ(m_list.GetGanzeEinheitenKontrolliert(70033), 1);
        ASSERT_TRUE(m_list.SpeichernToPapdBC(7003));
    }
    EXPECT_EQ(m_list.GetMengeOffenKontrolliert(4711), "Wiegungen: 0 / 0");
    EXPECT_EQ(m_list.GetGanzeEinheitenKontrolliert(70031), 0);
}

TEST_F(PaPosDetailListeTest, AControlRecordCountsLocallyUntilTheNextLoad) {
    m_list.SpeichernToPapdA(QStringLiteral("100001009401"), 7003, 70033, 1009401);
    EXPECT_EQ(m_list.GetGanzeEinheitenKontrolliert(70033), 2);
    EXPECT_EQ(m_list.GetMengeOffenKontrolliert(7003), "Wiegungen: 2 / 4");
    EXPECT_EQ(m_list.dsPapdBC()->RecordCount(), 2);  // no weighing
    m_list.dsPapdA()->Last();
    const TvykRecordRef row = m_list.dsPapdA()->CurrentRecord();
    EXPECT_EQ(row.Value(QStringLiteral("papd_barcode")).toString(), "100001009401");
    EXPECT_EQ(row.Value(QStringLiteral("papd_lzr_idnr")).toInt(), 1009401);
    EXPECT_EQ(row.Value(QStringLiteral("papd_pak_idnr")).toInt(), 7003);
    EXPECT_TRUE(row.Value(QStringLiteral("papd_kontrolliert")).toBool());

    // Loading replaces the table with the server's records, which drops the row added above and
    // takes the count from 2 back to 1.
    ASSERT_TRUE(m_list.Load(7003));
    EXPECT_EQ(m_list.GetGanzeEinheitenKontrolliert(70033), 1);
}

TEST_F(PaPosDetailListeTest, TheLabelNarrowsTheWeighingsToOneAndPutsTheFilterBack) {
    // Moving to the last row picks the C weighing, whose type 2 is checked below.
    const int second = [&] {
        m_list.dsPapdBC()->Last();
        return m_list.dsPapdBC()->CurrentRecord().Value(QStringLiteral("papd_idnr")).toInt();
    }();
    TvykPaPosDetailListe::WiegungFilter(second).ApplyTo(*m_list.dsPapdBC());
    ASSERT_EQ(m_list.dsPapdBC()->RecordCount(), 1);
    EXPECT_EQ(m_list.dsPapdBC()->CurrentRecord().Value(QStringLiteral("papd_wiegetyp")).toInt(), 2);
    // Two rows and not three: the type filter is set again. Merely removing the filter would let
    // the type 99 record in.
    m_list.SetWiegungenFilter();
    EXPECT_EQ(m_list.dsPapdBC()->RecordCount(), 2);
    EXPECT_EQ(TvykPaPosDetailListe::WiegungFilter(second).Text,
              QStringLiteral("papd_wiegetyp < 99 AND papd_idnr = %1").arg(second));
}

TEST_F(PaPosDetailListeTest, SampleRecordForTheLabelDesigner) {
    // The sample takes the place of the two loaded weighings, so one row is left in the view.
    m_list.MakeDummyDaten();
    ASSERT_EQ(m_list.dsPapdBC()->RecordCount(), 1);
    const TvykRecordRef row = m_list.dsPapdBC()->CurrentRecord();
    EXPECT_EQ(row.Value(QStringLiteral("papd_idnr")).toInt(), 3);
    EXPECT_EQ(row.Value(QStringLiteral("papd_barcode")).toString(), "100000000004910004");
    EXPECT_EQ(row.Value(QStringLiteral("papd_wiegetyp")).toInt(), 2);
    EXPECT_TRUE(row.Value(QStringLiteral("papd_kontrolliert")).toBool());
    EXPECT_EQ(row.Value(QStringLiteral("artbez_pos")).toString(), "Ingwer klein");
    EXPECT_DOUBLE_EQ(row.Value(QStringLiteral("menge_wiegung")).toDouble(), 5.45);
}

}  // namespace
