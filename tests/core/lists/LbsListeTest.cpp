/*
 * Checks how the batch list turns the stock lines of a scanned lot into free quantities, an oldest
 * batch date and the one batch to book against. Load sends a restriction by store, then works out
 * the sums and narrows dsLbs by a row filter, whose text FilterText() shows. AddFilter narrows the
 * rows further and makes the list choose its batch and date again. Free stock is menge_lbs_fv less
 * menge_kom throughout. The seeded lines are spread over places, stores, lots and days so that
 * each rule gives a different number.
 */
#include "core/LbsListe.h"
#include "core/lists/ListsTest.h"
#include "foundation/Consts.h"

#include <QLocale>

#include <memory>

namespace {

// T06, reference 1009100: 5 free at place 11, 3 at place 12 (issuing store 1), 4 in
// store B, 2 in store C. T07, reference 1009200: lines without free stock older
// than its usable line, and an older usable lot 1009201. T08, reference 1009300: 20
// and 30 at place 11. T09: lot 1009400 with 2 free, the newer lot 1009401 with 10.
QJsonObject TestStock() {
    return {
        {"articles", QJsonArray{SimArticle("T06", 25, 1, 2), SimArticle("T07", 25, 1, 2),
                                SimArticle("T08", 25, 1, 2), SimArticle("T09", 25, 1, 2)}},
        {"stock",
         QJsonArray{
             SimStock(9101, 1009100, "T06", 11, 20, 5), SimStock(9102, 1009100, "T06", 12, 30, 3),
             SimStock(9103, 1009100, "T06", 21, 40, 4), SimStock(9104, 1009100, "T06", 31, 50, 2),
             SimStock(9201, 1009200, "T07", 11, 5, 2, 2),
             SimStock(9204, 1009200, "T07", 11, 3, 1, 3), SimStock(9202, 1009200, "T07", 11, 15, 4),
             SimStock(9203, 1009201, "T07", 12, 10, 1), SimStock(9301, 1009300, "T08", 11, 5, 20),
             SimStock(9302, 1009300, "T08", 11, 10, 30), SimStock(9401, 1009400, "T09", 11, 20, 2),
             SimStock(9402, 1009401, "T09", 11, 40, 10)}}};
}

class LbsListeTest : public ListsTest {
protected:
    void SetUp() override {
        // The base SetUp resets the simulator, so the stock has to be seeded after it.
        ListsTest::SetUp();
        ASSERT_TRUE(m_sim.Seed(TestStock()));
    }

    std::unique_ptr<TvykLbsListe> NewList(const QString& restriction = QString()) const {
        return std::make_unique<TvykLbsListe>(nullptr, Host(), kMandant, kWaage, restriction,
                                              kUserId, kLoB, kLoC);
    }

    // A position table holding one article with its packing size.
    static std::unique_ptr<TvykMemTable> Positions(const QString& artnr, double alBests) {
        auto table = std::make_unique<TvykMemTable>();
        table->AddFieldDef(QStringLiteral("pap_artnr"), TFieldType::ftString, 20);
        table->AddFieldDef(QStringLiteral("al_bests"), TFieldType::ftFloat);
        table->Open();
        table->Append();
        // SetValue addresses the columns by index, in the order of the AddFieldDef calls: 0 is the
        // article, 1 the packing size.
        table->SetValue(0, artnr);
        table->SetValue(1, alBests);
        table->Post();
        return table;
    }

    // Walks dsLbs through its filter and keeps the row order, so comparing the result checks which
    // batches are usable and also which comes first.
    static QList<int> UsableBatches(const TvykLbsListe& list) {
        QList<int> ids;
        list.dsLbs()->ForEachRecord(
            [&](const TvykRecordRef& row) { ids << row.Value(QStringLiteral("lbsidnr")).toInt(); });
        return ids;
    }
};

TEST_F(LbsListeTest, FreeQuantityIsSummedPerPlaceAndStore) {
    // The 0 in the list is left out and not turned into a condition.
    const QString stores = TvykLbsListe::MakeRestrictionZusatz({kLoB, 0, kLoC});
    EXPECT_EQ(stores, "lp_lo_idnr = 2 OR lp_lo_idnr = 3");
    // With place 0 and only the issuing store, fv sums all places: 5 + 3 = 8. With place 12 it is
    // that place's 3, and gesamt carries the 8. With further stores fv falls to the 5 of the first
    // place found, gesamt stays 8, and stores B and C are reported apart as 4 and 2.
    const struct {
        const char* name;
        QString restriction;
        int place;
        double fv, gesamt, fvB, fvC;
        QString lpKz;
        int lbs, lp, oldestDay;
        QString sent;
    } cases[] = {
        {"any place", {}, 0, 8, 0, 0, 0, "", 9101, 11, 20, "lp_lo_idnr = 1"},
        {"place 12", {}, 12, 3, 8, 0, 0, "HL-01-02", 9102, 12, 30, "lp_lo_idnr = 1"},
        {"further stores: the first place found", stores, 0, 5, 8, 4, 2, "HL-01-01", 9101, 11, 20,
         "(lp_lo_idnr = 1 OR (lp_lo_idnr = 2 OR lp_lo_idnr = 3))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = NewList(c.restriction);
        ASSERT_TRUE(list->Load(1009100, kLoAbgang, c.place, nullptr, false))
            << list->LastError().toStdString();
        EXPECT_EQ(LastParams(QStringLiteral("GetLagerbestandDetail")),
                  QStringList({"LzrIdnr=1009100", "Restriction=" + c.sent}));
        EXPECT_EQ(list->LzrIdNr(), 1009100);
        EXPECT_EQ(list->ArtikelNr(), "T06");
        EXPECT_DOUBLE_EQ(list->MengeFV(), c.fv);
        EXPECT_DOUBLE_EQ(list->MengeFV_LzrGesamt(), c.gesamt);
        EXPECT_DOUBLE_EQ(list->MengeFV_B(), c.fvB);
        EXPECT_DOUBLE_EQ(list->MengeFV_C(), c.fvC);
        EXPECT_EQ(list->LpKz(), c.lpKz);
        EXPECT_EQ(list->LbsIdNr(), c.lbs);
        EXPECT_EQ(list->LpIdNr(), c.lp);
        EXPECT_EQ(list->ChargenDatumMin(), SimToday(c.oldestDay));
        EXPECT_EQ(list->CharegeDatumMinLzr(), 1009100);
    }
}

TEST_F(LbsListeTest, TheOldestBatchHasFreeStockAndUsableBatchesToo) {
    const auto list = NewList();
    ASSERT_TRUE(list->Load(1009200, kLoAbgang, 0, nullptr, false));
    EXPECT_EQ(list->ChargenDatumMin(), SimToday(10));  // not the older lines without free stock
    EXPECT_EQ(list->CharegeDatumMinLzr(), 1009201);
    // The lines of lot 1009200 add up to 0 - 2 + 4 = 2: an overcommitted line lowers the sum,
    // while the filter merely hides it. The 1 free in lot 1009201 would make it 3.
    EXPECT_DOUBLE_EQ(list->MengeFV(),
                     2);  // the scanned lot's lines; the older lot is not its stock
    EXPECT_EQ(UsableBatches(*list), QList<int>({9202}));
    EXPECT_EQ(list->LbsIdNr(), 9202);
    EXPECT_EQ(list->FilterText(),
              "lp_lo_idnr = 1 AND lbs_lzr_idnr = 1009200 AND (menge_lbs_fv - menge_kom > 0)");
}

// The free stock is the scanned batch's, which the weighing is booked against,
// not that of every lot of the article the server lists beside it.
TEST_F(LbsListeTest, TheFreeStockIsTheScannedBatchsOnly) {
    const auto list = NewList();
    ASSERT_TRUE(list->Load(1009400, kLoAbgang, 0, nullptr, false));
    EXPECT_DOUBLE_EQ(list->MengeFV(), 2);
    EXPECT_EQ(list->LbsIdNr(), 9401);
    EXPECT_EQ(list->CharegeDatumMinLzr(), 1009400);  // the scanned lot is the oldest
}

TEST_F(LbsListeTest, APackingSizeHidesBatchesThatHoldNoWholeContainer) {
    // German writes 12,5 with a comma. The filter text must keep the point whatever the default
    // locale is, which the 12.5 case checks.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        double packingSize;
        bool onlyWholeContainers;
        QList<int> usable;
        int oldestDay;
        QString condition;
    } cases[] = {
        {25, false, {9302}, 5, "(menge_lbs_fv - menge_kom >= 25)"},
        {25, true, {9302}, 10, "(menge_lbs_fv - menge_kom >= 25)"},
        {20, false, {9301, 9302}, 5, "(menge_lbs_fv - menge_kom >= 20)"},
        {12.5, true, {9301, 9302}, 5, "(menge_lbs_fv - menge_kom >= 12.5)"},
        {0, true, {9301, 9302}, 5, "(menge_lbs_fv - menge_kom > 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.packingSize << " " << c.onlyWholeContainers);
        const auto list = NewList();
        const auto positions = Positions(QStringLiteral("T08"), c.packingSize);
        ASSERT_TRUE(list->Load(1009300, kLoAbgang, 0, positions.get(), c.onlyWholeContainers));
        EXPECT_EQ(UsableBatches(*list), c.usable);
        EXPECT_EQ(list->LbsIdNr(), c.usable.first());
        EXPECT_EQ(list->ChargenDatumMin(), SimToday(c.oldestDay));
        EXPECT_TRUE(list->FilterText().endsWith(" AND " + c.condition))
            << list->FilterText().toStdString();
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(LbsListeTest, AddFilterNarrowsTheUsableBatchesAndTheBatchToBook) {
    const auto list = NewList();
    const TvykRowFilter place12 =
        TvykRowFilter::IntegerEquals(QStringLiteral("lbe_lp_idnr"), 12)
            .And(TvykRowFilter::IntegerEquals(QStringLiteral("lbs_lzr_idnr"), 1009100));
    list->AddFilter(place12);
    EXPECT_EQ(list->FilterText(), "lbe_lp_idnr = 12 AND lbs_lzr_idnr = 1009100");

    ASSERT_TRUE(list->Load(1009100, kLoAbgang, 0, nullptr, false));
    EXPECT_EQ(UsableBatches(*list), QList<int>({9101, 9102}));
    list->AddFilter(place12);
    // The existing filter and the added one are each put in brackets before they are joined with
    // AND, so an OR inside either could not change the meaning of the other.
    EXPECT_EQ(list->FilterText(),
              "(lp_lo_idnr = 1 AND lbs_lzr_idnr = 1009100 AND (menge_lbs_fv - menge_kom > 0)) AND "
              "( lbe_lp_idnr = 12 AND lbs_lzr_idnr = 1009100)");
    EXPECT_EQ(UsableBatches(*list), QList<int>({9102}));
    EXPECT_EQ(list->ChargenDatumMin(), SimToday(30));
    EXPECT_EQ(list->CharegeDatumMinLzr(), 1009100);
    EXPECT_EQ(list->LbsIdNr(), 9102);
    EXPECT_EQ(list->LpIdNr(), 12);

    // Added filters pile up. No row is at place 12 and place 13 at once, so nothing is left, and
    // date and batch number go back to invalid and 0.
    list->AddFilter(TvykRowFilter::IntegerEquals(QStringLiteral("lbe_lp_idnr"), 13));
    EXPECT_TRUE(UsableBatches(*list).isEmpty());
    EXPECT_FALSE(list->ChargenDatumMin().isValid());
    EXPECT_EQ(list->LbsIdNr(), 0);
}

TEST_F(LbsListeTest, AFailedLoadResetsEverythingButThePlace) {
    const auto list = NewList();
    ASSERT_TRUE(list->Load(1009100, kLoAbgang, 0, nullptr, false));
    m_sim.AddFault(
        {{"command", "GetLagerbestandDetail"}, {"kind", "error"}, {"code", "X3"}, {"text", "weg"}});
    EXPECT_FALSE(list->Load(1009100, kLoAbgang, 0, nullptr, false));
    EXPECT_EQ(list->LzrIdNr(), 0);
    EXPECT_EQ(list->LbsIdNr(), 0);
    // The place of the last good load stays, unlike the batch and lot numbers around it.
    EXPECT_EQ(list->LpIdNr(), 11);
    EXPECT_EQ(list->MengeFV(), 0.0);
    EXPECT_EQ(list->MengeFV_LzrGesamt(), 0.0);
    EXPECT_FALSE(list->ChargenDatumMin().isValid());
    EXPECT_EQ(list->ArtikelNr(), VYK_EMPTY_STR);
    EXPECT_FALSE(list->dsLbs()->Active());
    EXPECT_FALSE(list->dsLbsDetail()->Active());
    EXPECT_EQ(list->LastError(), "X3 - weg");

    // The request carries the article of the loaded stock and not the argument: R1006 is passed,
    // but VYK_EMPTY_STR goes out because the failed load reset the article.
    const TvykResulArtikelInfoBigBag info = list->GetArtikelInfos4BigBag(QStringLiteral("R1006"));
    EXPECT_EQ(LastParams(QStringLiteral("DormakArtikelInfoBigBag")),
              QStringList({"ArtikelNr=" + VYK_EMPTY_STR}));
    EXPECT_FALSE(info.Success);
    EXPECT_EQ(info.ArtikelNr, "");
    EXPECT_EQ(info.Feinstrom, 0);
}

TEST_F(LbsListeTest, BigBagDataOfTheLoadedArticle) {
    const auto list = NewList();
    // Lot 1000050 is stock of R1006, so this load is what puts R1006 into the request below.
    ASSERT_TRUE(list->Load(1000050, kLoAbgang, 0, nullptr, false));
    const TvykResulArtikelInfoBigBag info = list->GetArtikelInfos4BigBag(QStringLiteral("R1006"));
    EXPECT_EQ(LastParams(QStringLiteral("DormakArtikelInfoBigBag")),
              QStringList({"ArtikelNr=R1006"}));
    EXPECT_TRUE(info.Success);
    EXPECT_EQ(info.ArtikelNr, "R1006");
    EXPECT_EQ(info.Artikelbez, "Weizenmehl Type 550");
    EXPECT_EQ(info.Feinstrom, 20);
    EXPECT_EQ(info.Grobstrom, 80);
    EXPECT_DOUBLE_EQ(info.GF_Umschaltung, 5.5);
    EXPECT_DOUBLE_EQ(info.Nachlauf, 0.8);
}

TEST_F(LbsListeTest, OnlyStoreIdsReachTheServersRestriction) {
    // The text is not purely a chain of lp_lo_idnr comparisons joined by OR, so it is dropped
    // whole and the request names the issuing store alone.
    const auto list = NewList(QStringLiteral("lp_lo_idnr = 2) OR (1 = 1"));
    EXPECT_EQ(list->RestrictionZusatz(), "");
    ASSERT_TRUE(list->Load(1009100, kLoAbgang, 0, nullptr, false));
    EXPECT_EQ(LastParams(QStringLiteral("GetLagerbestandDetail")).last(),
              "Restriction=lp_lo_idnr = 1");
    // An accepted text is rebuilt and not passed through: the leading blank goes, and
    // "lp_lo_idnr=3" comes back with blanks around the sign.
    EXPECT_EQ(NewList(QStringLiteral(" lp_lo_idnr = 2 OR lp_lo_idnr=3"))->RestrictionZusatz(),
              "lp_lo_idnr = 2 OR lp_lo_idnr = 3");
}

}  // namespace
