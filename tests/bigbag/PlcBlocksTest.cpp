/*
 * Checks the in-memory images of two PLC data blocks: the node ids built for them, the conversion
 * of incoming values, and the events raised when a value changes. Values enter through SetDaten by
 * node id and are read back through typed getters, while a small recorder collects the events. No
 * PLC connection is involved.
 */
#include "bigbag/SSDB_PLS_RCV.h"
#include "bigbag/SSDB_PLS_SND.h"

#include <gtest/gtest.h>

namespace {

// Builds the node id the image expects, with quotes around block and field: Status becomes
// ns=3;s="SSDB_PLS_SND"."Status".
QString Snd(const char* field) {
    return QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"%1\"").arg(QLatin1String(field));
}
// The same for a field of one storage place, whose index stands unquoted in brackets and counts
// from 0.
QString SndPlace(int place, const char* field) {
    return QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Lagerorte\"[%1].\"%2\"")
        .arg(place)
        .arg(QLatin1String(field));
}

// Records the events an image raises.
struct EventLog {
    // The image's handlers keep the address of this object, so it must not be moved or copied and
    // has to exist as long as the image raises events. Attaching it late leaves earlier changes
    // out.
    explicit EventLog(TvykSSDB_PLS_SND& image) {
        image.OnChangeData = [this](QObject* sender) { data.push_back(sender); };
        image.OnChangeState = [this](TvykPlsSndChangeType change) { states.push_back(change); };
    }
    std::vector<QObject*> data;
    std::vector<TvykPlsSndChangeType> states;
};

TEST(PlcBlocks, ReadListHasThe28NodesInCycleOrder) {
    const QStringList ids = TvykSSDB_PLS_SND::ReadNodeIds();
    // 12 nodes of the block itself come first, at indexes 0 to 11, followed by 4 for each of the 4
    // places: 12 + 16 = 28.
    ASSERT_EQ(ids.size(), 28);
    EXPECT_EQ(ids.first(), Snd("Lifebit"));
    EXPECT_EQ(ids[8], Snd("Bruttogewicht"));
    EXPECT_EQ(ids[12], SndPlace(0, "Status"));
    EXPECT_EQ(ids.last(), SndPlace(3, "SN_Handmodus"));
    // Each id is followed by a bar, the last one included.
    EXPECT_EQ(TvykSSDB_PLS_SND::DoReadDaten(), ids.join(QLatin1Char('|')) + QLatin1Char('|'));
    EXPECT_EQ(TvykSSDB_PLS_RCV::GetNodeLagerortStatus(2),
              QStringLiteral("ns=3;s=\"SSDB_PLS_RCV\".\"Lagerorte\"[2].\"Status\""));
    EXPECT_EQ(TvykSSDB_PLS_RCV::GetNodeLagerortChargencode(0),
              QStringLiteral("ns=3;s=\"SSDB_PLS_RCV\".\"Lagerorte\"[0].\"Chargencode\""));
}

TEST(PlcBlocks, StoresTypedValuesAndRaisesEventsOnlyOnChange) {
    TvykSSDB_PLS_SND image;
    EventLog events(image);

    image.SetDaten(Snd("Status"), QVariant::fromValue<qint16>(0));
    EXPECT_TRUE(events.states.empty()) << "status 0 at creation: no change";

    image.SetDaten(Snd("Bruttogewicht"), QVariant(453.85f));
    // The value arrives as a float, which widened to double would be about 453.850006. The
    // comparison is far stricter than that, so the image has to store the decimal value meant.
    EXPECT_DOUBLE_EQ(image.Bruttogewicht(), 453.85);
    image.SetDaten(Snd("Bruttogewicht"), QVariant(453.85f));
    // Two identical writes give one event, sent by the image itself.
    EXPECT_EQ(events.data, (std::vector<QObject*>{&image}));

    image.SetDaten(SndPlace(1, "Mirror_Artikelbezeichnung"), QStringLiteral("A-100"));
    EXPECT_EQ(image.Lagerort(1).Mirror_ArtikelNr(), QStringLiteral("A-100"));
    // For a field of a place the sender is that place and not the image.
    EXPECT_EQ(events.data.back(), &image.Lagerort(1));

    // Unlike the block's status, a place's status does not start at 0, so this first 0 counts as a
    // change.
    image.SetDaten(SndPlace(2, "Status"), QVariant::fromValue<qint16>(0));
    EXPECT_EQ(events.states.back(), TvykPlsSndChangeType::cseLagerStatus2);

    const std::uint32_t before = image.LifebitLastChange();
    image.SetDaten(Snd("Lifebit"), true);
    EXPECT_TRUE(image.Lifebit());
    // Greater or equal, because both readings can fall into the same clock tick.
    EXPECT_GE(image.LifebitLastChange(), before);

    image.SetDaten(Snd("Stoerung"), true);
    EXPECT_TRUE(image.Stoerung());
    // An unknown node must be ignored. Nothing is asserted afterwards: the call just has to
    // return.
    image.SetDaten(QStringLiteral("ns=3;s=\"SSDB_PLS_SND\".\"Unbekannt\""), 5);
}

TEST(PlcBlocks, ConvertsTextAndForeignTypesLikeThePlcMeansThem) {
    struct Case {
        const char* field;
        QVariant value;
        QVariant expected;
    };
    // As text, true in any case and -1 count as true, other words as false, and any number other
    // than 0 is true. Text that is no number gives 0 instead of an error.
    const std::vector<Case> cases{
        {"Dosierdaten_OK", QStringLiteral("tRuE"), true},
        {"Dosierdaten_OK", QStringLiteral("-1"), true},
        {"Dosierdaten_OK", QStringLiteral("ja"), false},
        {"Dosierdaten_OK", QVariant::fromValue<qint16>(2), true},
        {"Status", QStringLiteral("12"), 12},
        {"Status", QStringLiteral("zwölf"), 0},
        {"Status", 11.0, 11},
        {"Nachlauf", QStringLiteral("0.25"), 0.25},
        {"Nachlauf", QStringLiteral("1,5"), 0.0},  // numbers never travel in a locale's form
        {"Nachlauf", QVariant::fromValue<qint32>(3), 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.value.toString().toStdString());
        // A new image per case, so a conversion that stores nothing cannot pass on the value of
        // the case before.
        TvykSSDB_PLS_SND image;
        image.SetDaten(Snd(c.field), c.value);
        // Picks the getter for the field. Any name other than Status and Nachlauf is read as
        // Dosierdaten_OK, so a case for a further field needs its own branch here.
        const QVariant stored = QString::fromLatin1(c.field) == QLatin1String("Status")
                                    ? QVariant(image.Status())
                                : QString::fromLatin1(c.field) == QLatin1String("Nachlauf")
                                    ? QVariant(image.Nachlauf())
                                    : QVariant(image.Dosierdaten_OK());
        EXPECT_EQ(stored, c.expected);
    }
}

TEST(PlcBlocks, InitResetsThroughTheSettersWithTheirEvents) {
    TvykSSDB_PLS_SND image;
    image.SetDaten(SndPlace(0, "Mirror_Artikelbezeichnung"), QStringLiteral("A"));
    image.SetDaten(SndPlace(0, "Mirror_Chargencode"), QStringLiteral("42"));
    image.SetDaten(SndPlace(0, "Status"), 2);
    image.SetDaten(SndPlace(3, "Status"), 0);
    // Attached after the preparation, so the log holds only what Init raises.
    EventLog events(image);

    image.Init();
    EXPECT_EQ(image.Status(), -1);
    EXPECT_EQ(events.data.size(), 2u);  // the two cleared mirrors
    // The block's status goes from 0 to -1, and places 0 and 3 leave the values 2 and 0. Places 1
    // and 2 were never written, already hold the reset value and stay silent.
    EXPECT_EQ(events.states,
              (std::vector<TvykPlsSndChangeType>{TvykPlsSndChangeType::sctStatus,
                                                 TvykPlsSndChangeType::cseLagerStatus0,
                                                 TvykPlsSndChangeType::cseLagerStatus3}));
    events.states.clear();
    // After Init the status is -1, so the same 0 that was no change on a new image now raises an
    // event.
    image.SetDaten(Snd("Status"), 0);
    EXPECT_EQ(events.states, (std::vector<TvykPlsSndChangeType>{TvykPlsSndChangeType::sctStatus}));
}

TEST(PlcBlocks, PlaceArticleTextKeepsFiftyCharacters) {
    TvykSSDB_PLS_RCV image;
    // 60 characters go in and the first 50 remain; the setter shortens the text instead of
    // refusing it.
    image.Lagerort(1).SetArtikelbezeichnung(QString(60, QLatin1Char('x')));
    EXPECT_EQ(image.Lagerort(1).Artikelbezeichnung().size(), 50);
}

}  // namespace
