/*
 * Pins the rules that turn a work step and a weighing mode into what the window shows: the view,
 * status and header texts, colours, frame lines, button captions, warnings, and whether a refresh
 * may run. The tests share four mode constants and no changing state, so they can run in any
 * order. The last test covers a separate area, the digit strings built by InputCodes. Texts are
 * compared whole, so even a changed space in a rule fails here.
 */
#include "core/InputCodes.h"
#include "core/StepRules.h"

#include <gtest/gtest.h>

namespace {

constexpr TViewModus B = TViewModus::vmBWiegung;
constexpr TViewModus C = TViewModus::vmCWiegung;
constexpr TViewModus K = TViewModus::vmKontolle;
constexpr TViewModus BB = TViewModus::vmBigBagWiegung;

// Step and mode decide together. Step 0 gives Produktionen, step 1 splits by mode, and BigBag
// stays on WaageBigBag through steps 1 and 2. The control mode ends at step 1, so its step 2 gives
// None, as do the out-of-range steps -1 and 3.
TEST(StepRules, ViewByStepAndMode) {
    struct Case {
        int step;
        TViewModus mode;
        TStepView view;
    };
    const Case cases[] = {
        {0, B, TStepView::Produktionen},  {0, K, TStepView::Produktionen},
        {0, BB, TStepView::Produktionen}, {1, B, TStepView::Positionen},
        {1, C, TStepView::Positionen},    {1, K, TStepView::Kontrolle},
        {1, BB, TStepView::WaageBigBag},  {2, B, TStepView::Waage},
        {2, C, TStepView::Waage},         {2, K, TStepView::None},
        {2, BB, TStepView::WaageBigBag},  {-1, B, TStepView::None},
        {-1, BB, TStepView::None},        {3, C, TStepView::None},
        {3, K, TStepView::None},
    };
    for (const Case& c : cases) {
        const TStepChoice choice = ChooseStepView(c.step, c.mode);
        EXPECT_EQ(choice.View, c.view) << "step " << c.step << " mode " << int(c.mode);
        // The reload flag depends on the step alone: the rows with -1, 1, 2 and 3 expect false in
        // whatever mode they use.
        EXPECT_EQ(choice.ReloadOrderList, c.step == 0) << "step " << c.step;
    }
}

TEST(StepRules, StatusBarTexts) {
    EXPECT_EQ(ConnectionStatusText(true), QStringLiteral("Status: OK"));
    EXPECT_EQ(ConnectionStatusText(false), QStringLiteral("Status: Keine Verbindung zum Server!"));
    EXPECT_EQ(ModusStatusText(C), QStringLiteral("Modus:C-Wiegung"));
    EXPECT_EQ(ModusStatusText(K), QStringLiteral("Modus:Produktionskontrolle"));
    EXPECT_TRUE(ConfigAllowed(0));
    EXPECT_FALSE(ConfigAllowed(1));
}

TEST(StepRules, HeaderColoursAndTexts) {
    EXPECT_EQ(HeaderColour(B), QColor(0, 0, 0x80));
    EXPECT_EQ(HeaderColour(C), QColor(0, 0x80, 0));
    EXPECT_EQ(HeaderColour(K), QColor(0, 0, 0xFF));
    EXPECT_EQ(HeaderColour(BB), QColor(0x80, 0, 0));
    // The second argument turns the BigBag header grey but leaves the B-Wiegung header navy.
    EXPECT_EQ(HeaderColour(BB, true), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(HeaderColour(B, true), QColor(0, 0, 0x80));

    EXPECT_EQ(CreationHeaderText(B), QStringLiteral("KALVIO - LAGER: B-Wiegung - Produktion"));
    EXPECT_EQ(CreationHeaderText(K), QStringLiteral("Produktionskontrolle"));
    // BigBag has an empty text at creation and gets its header on load; Kontrolle is the reverse.
    // LoadHeaderText returns an empty optional for it, which a caller can tell apart from an empty
    // string.
    EXPECT_EQ(CreationHeaderText(BB), QString());
    EXPECT_EQ(LoadHeaderText(BB), QStringLiteral("KALVIO - LAGER: BigBag-Wiegung - Produktion"));
    EXPECT_FALSE(LoadHeaderText(K).has_value());
}

TEST(StepRules, FrameLinesFollowTheStep) {
    // Both records carry the id 5001, but it appears in the Kopf line alone; the Pos line is
    // number and name.
    const TFrameOrder kopf{5001, QStringLiteral("A-1"), QStringLiteral("Mischung")};
    const TFrameOrder pos{5001, QStringLiteral("R-7"), QStringLiteral("Salz")};
    EXPECT_EQ(FrameTexts(0, kopf, pos).Kopf, QString());
    EXPECT_EQ(FrameTexts(1, kopf, pos).Kopf, QStringLiteral("PA-ID: 5001  -  A-1 - Mischung"));
    EXPECT_EQ(FrameTexts(1, kopf, pos).Pos, QString());
    EXPECT_EQ(FrameTexts(2, kopf, pos).Pos, QStringLiteral("R-7 - Salz"));
    // PosVisible does not follow the step: it is true at step 0, where no line has been reached,
    // and false at step 2 once the position is default-constructed.
    EXPECT_TRUE(FrameTexts(0, kopf, pos).PosVisible);
    EXPECT_FALSE(FrameTexts(2, kopf, TFrameOrder{}).PosVisible);
}

TEST(StepRules, RefreshRunsOnlyWhenNothingElseRuns) {
    const TRefreshState idle{true, false, false, false, false};
    EXPECT_TRUE(RefreshMayRun(idle));
    // Each flag flipped on its own from the idle state stops the refresh.
    for (bool TRefreshState::*flag :
         {&TRefreshState::ViewActive, &TRefreshState::Loading, &TRefreshState::StepChanging,
          &TRefreshState::AnyViewBusy, &TRefreshState::ModalWindowOpen}) {
        // A fresh copy per flag keeps the flips from adding up. ViewActive flips to false and the
        // other four to true, so each is shown to block by itself.
        TRefreshState s = idle;
        s.*flag = !(s.*flag);
        EXPECT_FALSE(RefreshMayRun(s));
    }
}

TEST(StepRules, ModeButtonNamesTheModeItSwitchesTo) {
    EXPECT_EQ(ChangeModeCaption(B), QStringLiteral("C-Wiegung"));
    EXPECT_EQ(ChangeModeCaption(C), QStringLiteral("B-Wiegung"));
    EXPECT_EQ(ChangeModeCaption(BB), QStringLiteral("BigBag belegen"));
    // Kontrolle has no mode to switch to, hence the empty caption.
    EXPECT_EQ(ChangeModeCaption(K), QString());
}

TEST(StepRules, ArticleWarningsInTheirOrder) {
    TArticleFlags all{true, true, true, true, true, QStringLiteral("M")};
    EXPECT_EQ(
        ArticleWarnings(all),
        QStringList({"ACHTUNG! BIO!", "ACHTUNG! Ohne Gentechnik!", "ACHTUNG! Haram!",
                     "ACHTUNG! HALAL!", "ACHTUNG! Futtermittel!", "ACHTUNG! Musterproduktion!"}));
    // The letter is case-sensitive: "M" adds the Musterproduktion warning above, "m" adds nothing.
    EXPECT_TRUE(ArticleWarnings(TArticleFlags{false, false, false, false, false, "m"}).isEmpty());
    EXPECT_EQ(ArticleWarnings(TArticleFlags{false, false, false, true, false, "H"}),
              QStringList({"ACHTUNG! HALAL!"}));
}

TEST(StepRules, BigBagNote) {
    EXPECT_FALSE(BigBagNoteMessage(0, 0).has_value());
    EXPECT_EQ(BigBagNoteMessage(5003, 0),
              QStringLiteral("Es muss eventuell manuell gebucht werden bei PA-ID: 5003"));
    EXPECT_EQ(BigBagNoteMessage(0, 2),
              QStringLiteral("Es muss eventuell manuell umgebucht beim manuellen Abfüllen:"));
    EXPECT_EQ(BigBagNoteMessage(0, 3),
              QStringLiteral("Es muss eventuell manuell ein Abgang gebucht werden"));
    // An id alone is not enough: 5003 with second argument 0 gives a message, 7 with 1 gives none.
    EXPECT_FALSE(BigBagNoteMessage(7, 1).has_value());
}

TEST(InputCodes, CodesAsAScannerDeliversThem) {
    // The code is 10, the first number padded to ten digits, 91, then the second padded to four:
    // 10 0001234567 91 0012.
    EXPECT_EQ(InputCodes::Lagerreferenz(1234567, 12), QStringLiteral("100001234567910012"));
    EXPECT_EQ(InputCodes::Lagerreferenz(0, 0), QStringLiteral("10000000000091") + "0000");
    // These are the largest values that fit the ten and four digits; the first exceeds 32 bits,
    // hence the LL.
    EXPECT_EQ(InputCodes::Lagerreferenz(9999999999LL, 9999),
              QStringLiteral("10999999999991") + "9999");
    // The third number is a fallback: with the first at 0 it is written as 99 plus ten digits.
    // With 77 given, 42 is ignored, and with both at 0 there is no code, even though the middle
    // number is 5.
    EXPECT_EQ(InputCodes::LzrNrWiegeNr(0, 0, 42), QStringLiteral("990000000042"));
    EXPECT_EQ(InputCodes::LzrNrWiegeNr(77, 3, 42), QStringLiteral("100000000077910003"));
    EXPECT_FALSE(InputCodes::LzrNrWiegeNr(0, 5, 0).has_value());
    // Same preference with another fallback form: 95 plus eight digits for 1045, or 10 plus ten
    // digits once the first number, 88, is set.
    EXPECT_EQ(InputCodes::LzrIdLpIdNr(0, 1045), QStringLiteral("9500001045"));
    EXPECT_EQ(InputCodes::LzrIdLpIdNr(88, 1045), QStringLiteral("100000000088"));
    EXPECT_FALSE(InputCodes::LzrIdLpIdNr(0, 0).has_value());
}

}  // namespace
