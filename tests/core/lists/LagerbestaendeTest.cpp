/*
 * Checks the stock list: loading a storage location, finding an article's fixed place and posting
 * stock changes. Each group looks at the parameters that were sent, and the posting test also
 * reads the quantity the server keeps afterwards through ServerStock. The postings in that test
 * build on each other, so their order and amounts decide the expected quantities.
 */
#include "core/Lagerbestaende.h"
#include "core/lists/ListsTest.h"

namespace {

class LagerbestaendeTest : public ListsTest {
protected:
    // Menge of a stock line as the stand-in server keeps it.
    double ServerStock(int lbsidnr) const {
        // Searches by lbsidnr and gives -1 when no line matches, so a missing line can't be
        // mistaken for one with a stock of 0.
        for (const QJsonValue& row : m_sim.State(QStringLiteral("stock"))) {
            if (row[QStringLiteral("lbsidnr")].toInt() == lbsidnr) {
                return row[QStringLiteral("menge_lbs_fv")].toDouble();
            }
        }
        return -1;
    }

    // Built together with the fixture, before SetUp runs. That works because the base class and
    // its m_sim are constructed first, so the URL can be read here.
    TvykLagerbestaende m_list{nullptr, ListsTest::m_sim.HttpUrl(), kMandant, kWaage, kUserId};
};

TEST_F(LagerbestaendeTest, LoadsTheStockOfAStorageLocation) {
    ASSERT_TRUE(m_list.Load(3)) << m_list.LastError().toStdString();
    EXPECT_EQ(LastParams(QStringLiteral("GetLagerOrtBestandList")),
              QStringList({"LoIdNr=3", "RefreshData=True"}));
    ASSERT_EQ(m_list.dsLagerbestaende()->RecordCount(), 1);
    const TvykRecordRef row = m_list.dsLagerbestaende()->CurrentRecord();
    EXPECT_EQ(row.Value(QStringLiteral("lbs_lzr_idnr")).toInt(), 1000071);
    EXPECT_EQ(row.Value(QStringLiteral("lp_kz")).toString(), "CL-01");
    ASSERT_TRUE(m_list.Load(kLoAbgang));
    EXPECT_GT(m_list.dsLagerbestaende()->RecordCount(), 1);
}

TEST_F(LagerbestaendeTest, TheFixedPlaceIsTheFirstListedOrNone) {
    // Place 13 is seeded ahead of 12 on purpose: the expected answer 13 shows that the order of
    // the list counts, not the lowest place number.
    ASSERT_TRUE(
        m_sim.Seed({{"articles", QJsonArray{SimArticle("T11", 1, 1, 2)}},
                    {"fixed_places",
                     QJsonArray{QJsonObject{{"artnr", "T11"}, {"lo_idnr", 1}, {"lp_idnr", 13}},
                                QJsonObject{{"artnr", "T11"}, {"lo_idnr", 1}, {"lp_idnr", 12}}}}}));
    EXPECT_EQ(m_list.GetLagerplatz4ArtikelNrInLagerort(QStringLiteral("R1001"), kLoAbgang), 11);
    EXPECT_EQ(LastParams(QStringLiteral("GetLagerPlaetzeFixList")),
              QStringList({"LoIdNr=1", "ArtikelNr=R1001"}));
    EXPECT_EQ(m_list.GetLagerplatz4ArtikelNrInLagerort(QStringLiteral("T11"), kLoAbgang), 13);
    EXPECT_EQ(m_list.GetLagerplatz4ArtikelNrInLagerort(QStringLiteral("R1002"), kLoAbgang), 0);
    EXPECT_EQ(m_list.GetLagerplatz4ArtikelNrInLagerort(QStringLiteral("R1001"), 99), 0);  // refused
}

TEST_F(LagerbestaendeTest, StockCorrectionsSendTheirParametersInOrder) {
    // BigBag lot 1000050: 1000 kg of R1006 on place 15 of store 1.
    ASSERT_TRUE(m_list.DoArtikelManuellAbbuchen(1000050, 50, 1, 15, 10.5))
        << m_list.LastError().toStdString();
    EXPECT_EQ(LastParams(QStringLiteral("ArtikelManuellerAbgang")),
              QStringList({"LzrIdnr=1000050", "LbsIdnr=50", "Menge=10.5", "LoIdNr=1", "LpIdNr=15",
                           "Mode=Update"}));
    // The call names the source place (1, 15) before the target (1, 16), while the request sends
    // the target first, as the Umbuchen parameters.
    ASSERT_TRUE(m_list.DoArtikelUmbuchen(1000050, 50, 1, 15, 1, 16, 100));
    EXPECT_EQ(LastParams(QStringLiteral("ArtikelUmbuchung")),
              QStringList({"LzrIdnr=1000050", "LbsIdnr=50", "Menge=100", "LoIdNrUmbuchen=1",
                           "LpIdNrUmbuchen=16", "LoIdNr=1", "LpIdNr=15", "Bestandsgenau=True",
                           "Mode=Update"}));
    // 1000 - 10.5 withdrawn - 100 moved to place 16 = 889.5 left on this line.
    EXPECT_DOUBLE_EQ(ServerStock(50), 889.5);
    ASSERT_TRUE(m_list.DoBestandKorrigieren(1000050, 50, 500));
    EXPECT_EQ(LastParams(QStringLiteral("LagerbestandKorrigieren")),
              QStringList({"LzrIdnr=1000050", "LbsIdnr=50", "Menge=500"}));
    // The amount passed is a difference and not the new total: 889.5 + 500 = 1389.5.
    EXPECT_DOUBLE_EQ(ServerStock(50), 1389.5) << "a correction adds to the stock";

    EXPECT_FALSE(m_list.DoArtikelUmbuchen(1000050, 50, 1, 15, 1, 15, 1));  // same place
    EXPECT_FALSE(m_list.LastError().isEmpty());
}

}  // namespace
