/*
 * Checks the rules that decide which positions a filter shows, what a scanned control code refers
 * to, and whether a weighing or container may be registered. The filters run against small
 * in-memory tables; the checks get plain structures and, where dates count, the current day as an
 * argument, so results do not depend on the clock. A check returns the refusal text for the
 * operator, or nothing when the scan is accepted. Where several rules are broken at once, the
 * expected text fixes which one is reported.
 */
#include "core/KontrollRules.h"

#include "platform/memtable/MemTable.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace KontrollRules;
using Modus = TvykKontrollAnzeigeModus;

// The three modes form a closed cycle, so pressing the button three times leads back to the start.
// The captions carry their own CR LF because they fill two lines.
TEST(KontrollRules, FilterButtonCyclesWithItsCaptions) {
    EXPECT_EQ(NextAnzeigeModus(Modus::kamAlle), Modus::kamOffen);
    EXPECT_EQ(NextAnzeigeModus(Modus::kamOffen), Modus::kamErledit);
    EXPECT_EQ(NextAnzeigeModus(Modus::kamErledit), Modus::kamAlle);
    EXPECT_EQ(FilterCaption(Modus::kamAlle), QStringLiteral("alle\r\nPosition"));
    EXPECT_EQ(FilterCaption(Modus::kamOffen), QStringLiteral("Positionen\r\nnicht kontrolliert"));
    EXPECT_EQ(FilterCaption(Modus::kamErledit), QStringLiteral("Positionen\r\nkontrolliert"));
}

// The ids of the rows of ATable that AFilter lets through.
QList<int> Shown(TvykMemTable& ATable, const TvykRowFilter& AFilter, const QString& AIdField) {
    // A new filter replaces the one before, which lets a test call this repeatedly on one table.
    // If filters added up, asking for the open rows and then for the done ones would leave
    // nothing.
    AFilter.ApplyTo(ATable);
    QList<int> ids;
    ATable.ForEachRecord([&](const TvykRecordRef& row) { ids << row.Value(AIdField).toInt(); });
    return ids;
}

TEST(KontrollRules, WeighingFiltersNeverShowContainerRecords) {
    TvykMemTable table;
    table.AddFieldDef(QStringLiteral("papd_idnr"), TFieldType::ftInteger);
    table.AddFieldDef(QStringLiteral("papd_wiegetyp"), TFieldType::ftInteger);
    table.AddFieldDef(QStringLiteral("papd_kontrolliert"), TFieldType::ftBoolean);
    table.Open();
    table.AppendRecords({
        {1, 1, false},
        {2, 2, true},
        {3, 1, QVariant()},  // never marked: open
        {4, 99, true},       // a whole container
        {5, QVariant(), false},
    });
    // Rows 4 and 5 are missing in each mode: type 99 is a container, and a row without a type is
    // not taken for a weighing either. Row 3 has no mark and counts as open, the same as false.
    EXPECT_EQ(Shown(table, WiegungenFilter(Modus::kamAlle), "papd_idnr"), QList<int>({1, 2, 3}));
    EXPECT_EQ(Shown(table, WiegungenFilter(Modus::kamOffen), "papd_idnr"), QList<int>({1, 3}));
    EXPECT_EQ(Shown(table, WiegungenFilter(Modus::kamErledit), "papd_idnr"), QList<int>({2}));
}

TEST(KontrollRules, ContainerFiltersShowOnlyPositionsWithContainers) {
    TvykMemTable table;
    table.AddFieldDef(QStringLiteral("pap_idnr"), TFieldType::ftInteger);
    table.AddFieldDef(QStringLiteral("anz_ge"), TFieldType::ftInteger);
    table.AddFieldDef(QStringLiteral("kontrolliert_anzahl"), TFieldType::ftInteger);
    table.Open();
    table.AppendRecords({
        {1, 0, 0},  // a position to weigh, no containers
        {2, 2, 0},
        {3, 2, 1},
        {4, 2, 2},
        {5, 1, QVariant()},  // count unknown: neither open nor done
        {6, QVariant(), 0},
    });
    // Open means fewer checked than expected, so row 3 with 1 of 2 is open and row 4 with 2 of 2
    // is done. Row 5 has no count and appears only among all; row 6 has no number of containers
    // and is hidden like row 1 with zero.
    EXPECT_EQ(Shown(table, GebindeFilter(Modus::kamAlle), "pap_idnr"), QList<int>({2, 3, 4, 5}));
    EXPECT_EQ(Shown(table, GebindeFilter(Modus::kamOffen), "pap_idnr"), QList<int>({2, 3}));
    EXPECT_EQ(Shown(table, GebindeFilter(Modus::kamErledit), "pap_idnr"), QList<int>({4}));
}

// The first two characters choose the kind and up to ten after them form the number.
// "1000030000019100" splits into "10", "0003000001" and "9100", which gives 3000001; the rest is
// ignored. A prefix without a valid number keeps its kind and gets number 0.
TEST(KontrollRules, ReadsControlCodesAndNamesWeighingsAsScanned) {
    struct Case {
        const char* code;
        TKontrollCodeArt art;
        // Wide enough for ten digits, so that a message can quote the number as scanned. Id() is 0
        // when the number exceeds 32 bits: 2147483647 still fits, 2147483648 does not.
        std::int64_t nummer;
        std::int32_t id;
    };
    const Case cases[] = {
        {"990000000042", TKontrollCodeArt::kcaWiegung, 42, 42},
        {"99ABC", TKontrollCodeArt::kcaWiegung, 0, 0},
        {"99", TKontrollCodeArt::kcaWiegung, 0, 0},
        {"992147483647", TKontrollCodeArt::kcaWiegung, 2147483647, 2147483647},
        {"992147483648", TKontrollCodeArt::kcaWiegung, 2147483648LL, 0},
        {"999999999999", TKontrollCodeArt::kcaWiegung, 9999999999LL, 0},
        {"1000030000019100", TKontrollCodeArt::kcaGebinde, 3000001, 3000001},
        {"109999999999", TKontrollCodeArt::kcaGebinde, 9999999999LL, 0},
        {"4711", TKontrollCodeArt::kcaSonstiges, 0, 0},
        {"", TKontrollCodeArt::kcaSonstiges, 0, 0},
    };
    for (const Case& c : cases) {
        const TKontrollCode code = ReadKontrollCode(QString::fromLatin1(c.code));
        EXPECT_EQ(code.Art, c.art) << c.code;
        EXPECT_EQ(code.Nummer, c.nummer) << c.code;
        EXPECT_EQ(code.Id(), c.id) << c.code;
    }

    struct Pruefung {
        TWiegungLage lage;
        std::optional<QString> ablehnung;
        // Expected only for a weighing that is already registered, the one refusal after which the
        // data shown has to be loaded again.
        bool neuLaden;
    };
    const Pruefung pruefungen[] = {
        {{0, false, false}, QStringLiteral("Wiegereferenz (0) nicht gefunden!"), false},
        {{9999999999LL, false, false},
         QStringLiteral("Wiegereferenz (9999999999) nicht gefunden!"),
         false},
        {{17, false, false},
         QStringLiteral("Wiegereferenz (17) nicht in Rezeptur vorhanden!"),
         false},
        {{17, true, true}, QStringLiteral("Die Wiegung wurde bereits registriert!"), true},
        {{17, true, false}, std::nullopt, false},
    };
    for (const Pruefung& p : pruefungen) {
        const TWiegungPruefung result = CheckWiegung(p.lage);
        EXPECT_EQ(result.Ablehnung, p.ablehnung) << p.lage.Nummer;
        EXPECT_EQ(result.NeuLaden, p.neuLaden) << p.lage.Nummer;
    }
}

TEST(KontrollRules, ContainerChecksComeInTheirOrder) {
    const QDate heute(2026, 3, 10);
    // A state that passes each check. The cases copy it and spoil single facts, so a refusal can
    // come only from what they changed.
    TGebindeLage gut;
    gut.LzrIdNr = 3000001;
    gut.Geladen = true;
    gut.ReferenzGefunden = true;
    gut.LpIdNr = 12;
    gut.PositionGefunden = true;
    gut.ArtikelNr = QStringLiteral("T3001");
    gut.LewDatum = heute;
    gut.ChargenDatumMin = heute;
    gut.CharegeDatumMinLzr = 3000001;
    // One of two containers is recorded, which leaves room for exactly this scan; the "enough"
    // case raises the count to 2.
    gut.KontrolliertAnzahl = 1;
    gut.AnzGe = 2;
    EXPECT_EQ(CheckGebinde(gut, heute), std::nullopt) << "a batch dated today is still good";

    struct Case {
        const char* name;
        std::function<void(TGebindeLage&)> aendern;
        QString ablehnung;
    };
    const Case cases[] = {
        {"not loaded",
         [](TGebindeLage& l) {
             l.Geladen = false;
             l.LadeFehler = QStringLiteral("Zeitüberschreitung");
             l.ReferenzGefunden = false;
             l.PositionGefunden = false;
         },
         QStringLiteral("Der Lagerbestand der LZR-ID 3000001 konnte nicht geladen werden!\r\n"
                        "Zeitüberschreitung")},
        {"reference unknown",
         [](TGebindeLage& l) {
             // An unknown reference has no stock place either, so both facts are spoiled and the
             // missing reference must be named first.
             l.ReferenzGefunden = false;
             l.LpIdNr = 0;
         },
         QStringLiteral("Lagerzugangsreferenz nicht gefunden / lagernd!")},
        {"no stock", [](TGebindeLage& l) { l.LpIdNr = 0; },
         QStringLiteral("Kein Bestand für diese Lagerzugangsreferenz!")},
        {"not in the recipe, though expired",
         [&](TGebindeLage& l) {
             // The missing position is reported ahead of the expiry date.
             l.PositionGefunden = false;
             l.LewDatum = heute.addDays(-1);
         },
         QStringLiteral("Artikel T3001 ist in Rezeptur nicht vorhanden!")},
        {"expired yesterday, also recorded",
         [&](TGebindeLage& l) {
             l.LewDatum = heute.addDays(-1);
             l.ChargenDatumMin = heute.addDays(-1);
             l.SchonErfasst = true;
         },
         QStringLiteral("LZR-ID ist abgelaufen!\r\n09.03.2026")},
        {"no date", [](TGebindeLage& l) { l.LewDatum = QDate(); },
         QStringLiteral("LZR-ID ist abgelaufen!\r\n(kein Datum)")},
        {"older batch first",
         [&](TGebindeLage& l) {
             // The oldest batch still carries today's date, so one dated 30 days later has to
             // wait. This is reported before the repeated code.
             l.LewDatum = heute.addDays(30);
             l.SchonErfasst = true;
         },
         QStringLiteral("Es gibt Referenzen (LZR-ID: 3000001) mit einem geringeren Datum!")},
        {"same code, also enough",
         [](TGebindeLage& l) {
             // A repeated code is named before the full count, although both apply here.
             l.SchonErfasst = true;
             l.KontrolliertAnzahl = 2;
         },
         QStringLiteral("Referenz und Stk-Id wurden schon erfasst!")},
        {"enough", [](TGebindeLage& l) { l.KontrolliertAnzahl = 2; },
         QStringLiteral("Es wurden schon genug Gebinde erfasst!")},
    };
    for (const Case& c : cases) {
        TGebindeLage lage = gut;
        c.aendern(lage);
        EXPECT_EQ(CheckGebinde(lage, heute), c.ablehnung) << c.name;
    }

    TGebindeLage ohneAelteste = gut;
    // An invalid QDate sorts before every valid one, so a bare comparison would take the missing
    // date for an older batch.
    ohneAelteste.ChargenDatumMin = QDate();
    ohneAelteste.LewDatum = heute.addDays(5);
    EXPECT_EQ(CheckGebinde(ohneAelteste, heute), std::nullopt)
        << "without a batch of free stock there is no older one";
}

}  // namespace
