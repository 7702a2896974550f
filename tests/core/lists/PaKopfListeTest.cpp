/*
 * Checks the order list: which order counts as current, how its status behaves, and how stock
 * postings are sent and answered. The getters for the current order follow cursor moves in
 * dsPak(), so a test has to move or locate after a load before it can read them. Status() is the
 * exception and reads the row at once. Changes to the status stay in the loaded rows until the
 * next load fetches the server's values again.
 */
#include "core/PaKopfListe.h"
#include "core/lists/ListsTest.h"

#include <memory>

namespace {

class PaKopfListeTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        // Created after the base SetUp, which prepares the token settings and the command
        // functions the list sends with.
        m_list =
            std::make_unique<TvykPaKopfListe>(nullptr, Host(), kMandant, kWaage, kBereich, kUserId);
    }

    void ExpectNoOrderCurrent() const {
        EXPECT_EQ(m_list->PakIdNr(), 0);
        EXPECT_EQ(m_list->ArtikelNr(), "");
        EXPECT_EQ(m_list->ArtikelBez(), "");
        EXPECT_FALSE(m_list->OhneKontrolle());
        EXPECT_FALSE(m_list->MitRKzAbfuell());
        EXPECT_FALSE(m_list->MitRKzMischen());
        EXPECT_FALSE(m_list->WiegungA());
    }

    std::unique_ptr<TvykPaKopfListe> m_list;
};

TEST_F(PaKopfListeTest, NoOrderIsCurrentAfterALoadUntilTheCursorMoves) {
    EXPECT_EQ(m_list->Status(), 0);  // not loaded yet
    ASSERT_TRUE(m_list->Load(TViewModus::vmBWiegung)) << m_list->LastError().toStdString();
    EXPECT_EQ(m_list->RecordCount(), 2);  // orders 5001 and 5002 have open B positions
    ExpectNoOrderCurrent();
    // Right after the load the cursor stands on 5001 and Status() already reads it, while
    // PakIdNr() still gives 0. A caller can't take a status of 1 as proof that an order was
    // chosen.
    EXPECT_EQ(m_list->Status(), 1);  // the row is current all the same

    m_list->dsPak()->Next();
    EXPECT_EQ(m_list->PakIdNr(), 5002);
    EXPECT_EQ(m_list->ArtikelNr(), "P2002");
    EXPECT_EQ(m_list->ArtikelBez(), "Wiener Würstchen Bio");
    EXPECT_TRUE(m_list->OhneKontrolle());
    EXPECT_TRUE(m_list->MitRKzMischen());
    EXPECT_FALSE(m_list->MitRKzAbfuell());
    EXPECT_FALSE(m_list->WiegungA());  // wiegung_a 0

    m_list->dsPak()->Prior();
    EXPECT_EQ(m_list->PakIdNr(), 5001);
    EXPECT_FALSE(m_list->OhneKontrolle());
    EXPECT_TRUE(m_list->WiegungA());  // one A position

    // Loading again clears the order chosen before, even though 5001 was current and is still in
    // the result.
    ASSERT_TRUE(m_list->Load(TViewModus::vmBWiegung));
    ExpectNoOrderCurrent();
    // Locate counts as a cursor move, so it makes the order current just as Next and Prior do.
    m_list->dsPak()->Locate(QStringLiteral("pak_idnr"), {5002});
    EXPECT_EQ(m_list->PakIdNr(), 5002);
}

TEST_F(PaKopfListeTest, AnAreaWithoutOrdersLeavesNoOrderAndStatusZero) {
    TvykPaKopfListe other(nullptr, Host(), kMandant, kWaage, QStringLiteral("9"), kUserId);
    ASSERT_TRUE(other.Load(TViewModus::vmBigBagWiegung));
    EXPECT_TRUE(other.dsPak()->Active());
    EXPECT_EQ(other.RecordCount(), 0);
    EXPECT_EQ(other.PakIdNr(), 0);
    EXPECT_EQ(other.Status(), 0);
    // vmBigBagWiegung is sent as Mode=3, and the area is the "9" given to this list's constructor.
    EXPECT_EQ(LastParams(QStringLiteral("GetPaKopfListe_Dormak")),
              QStringList({"Mode=3", "Bereich=9"}));
}

TEST_F(PaKopfListeTest, StatusIsStoredInTheCurrentRowOnly) {
    ASSERT_TRUE(m_list->Load(TViewModus::vmBWiegung));
    // Writes to the loaded row without changing the server: the neighbouring order keeps 1, and
    // the next load brings 1 back for this one too.
    m_list->SpeichernStatus(3);
    EXPECT_EQ(m_list->Status(), 3);
    m_list->dsPak()->Next();
    EXPECT_EQ(m_list->Status(), 1);
    ASSERT_TRUE(m_list->Load(TViewModus::vmBWiegung));
    EXPECT_EQ(m_list->Status(), 1);  // the server keeps its own state
}

TEST_F(PaKopfListeTest, StockPostingSendsItsParametersAndReadsTheState) {
    // 7 is a marker that no reply here contains, so it shows whether the call wrote to state at
    // all.
    std::int32_t state = 7;
    ASSERT_TRUE(m_list->DoLagerbuchen(5004, kMandant, true, false, state))
        << m_list->LastError().toStdString();
    EXPECT_EQ(state, 4);
    EXPECT_EQ(
        LastParams(QStringLiteral("DormakDoLagerbuchen")),
        QStringList({"PakIdNr=5004", "Mandant=M01", "Abgang=True", "Zugang=False", "Bereich=1"}));

    state = 7;  // a second posting is refused: the state stays as it was
    EXPECT_FALSE(m_list->DoLagerbuchen(5004, kMandant, true, false, state));
    EXPECT_EQ(state, 7);

    // Order 5004 has been posted by now and would be refused again; the reset makes it postable,
    // so the reply with the null Status is reached.
    m_sim.Reset();
    m_sim.AddFault({{"command", "DormakDoLagerbuchen"},
                    {"kind", "params"},
                    {"values", QJsonObject{{"Status", QJsonValue::Null}}}});
    EXPECT_TRUE(m_list->DoLagerbuchen(5004, kMandant, true, true, state));
    // A null Status in a successful reply is read as 0 and overwrites the 7, whereas a refused
    // posting leaves the variable alone.
    EXPECT_EQ(state, 0);
}

TEST_F(PaKopfListeTest, SampleRowForTheLabelDesigner) {
    // Needs no load first: the sample row is built in the list itself, so a label can be laid out
    // with plausible values.
    m_list->MakeDummyDaten();
    ASSERT_EQ(m_list->dsPak()->RecordCount(), 1);
    const TvykRecordRef row = m_list->dsPak()->CurrentRecord();
    EXPECT_EQ(row.Value(QStringLiteral("pak_idnr")).toInt(), 91869);
    EXPECT_EQ(row.Value(QStringLiteral("pak_nr")).toString(), "1F2020123456789");
    EXPECT_EQ(row.Value(QStringLiteral("pak_artnr")).toString(), "0112257");
    EXPECT_EQ(row.Value(QStringLiteral("artbez")).toString(), "Weißwurst Combi AF");
    EXPECT_EQ(row.Value(QStringLiteral("art_einh")).toString(), "kg");
}

}  // namespace
