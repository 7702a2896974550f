/*
 * Tests the button panel's layout, names, dialog results and info line, and the small LED it can
 * show. Panels are filled from a predefined group, a set of types or free captions, and the tests
 * then read the resulting buttons back from the panel's list. Sizes are computed with the same
 * scaling helper at the widget's resolution, so the layout expectations are not tied to one
 * screen. The LED tests compare rendered pictures and need a running event loop for the blinking.
 */
#include "WidgetTestSupport.h"
#include "controls/Button.h"
#include "controls/ButtonPanel.h"
#include "controls/SmallControls.h"
#include "foundation/GuiFunctions.h"

#include <QDialog>
#include <QSignalSpy>

namespace {

// Scales a length given for 96 pixels per inch to the widget's resolution; at 96 the value is
// unchanged.
int Ppi(int value, const QWidget& widget) {
    return TvykGuiFunctions::GetRealVallue4CurrentPPI(value, &widget);
}

TEST(ButtonPanel, LaysOutTwoButtonsRightAndBottomAligned) {
    QDialog dialog;
    TvykButtonPanel panel(&dialog);
    panel.SetDefButtons(TvykButtonPanelButton::pbOkCancel);
    ASSERT_EQ(panel.ButtonList().size(), 2u);
    // 280 x 41 at 96 pixels per inch: space 3 and side 4 dialog units are 6 and 8 pixels.
    const int w = Ppi(75, panel);
    const int space = Ppi(3, panel) * 2;
    const int side = Ppi(4, panel) * 2;
    // The row is right aligned, so the first button's position is found by subtracting from the
    // panel's right edge: side margin, two buttons and the gap between them.
    const int x0 = panel.width() - side - 2 * w - space;
    const QWidget& ok = *panel.ButtonList()[0].Control;
    const QWidget& cancel = *panel.ButtonList()[1].Control;
    EXPECT_EQ(ok.geometry(), QRect(x0, panel.height() - side - Ppi(25, panel), w, Ppi(25, panel)));
    EXPECT_EQ(cancel.x(), x0 + w + space);
    // Fixed numbers hold at 96 pixels per inch only: 280 - 8 - 150 - 6 = 116 for the first button,
    // 116 + 75 + 6 = 197 for the second, and 41 - 8 - 25 = 8 from the top.
    if (Ppi(100, panel) == 100) {
        EXPECT_EQ(x0, 116);
        EXPECT_EQ(cancel.x(), 197);
        EXPECT_EQ(ok.y(), 8);
    }
    // Qt holds back the resize event of a hidden widget until it is shown, so the dialog is shown
    // first and the new layout can be read right after resize().
    dialog.show();
    panel.resize(400, 41);
    EXPECT_EQ(cancel.x() + w + side, 400);
}

TEST(ButtonPanel, NamesButtonsAndGivesDialogResults) {
    QDialog dialog;
    TvykButtonPanel first(&dialog);
    first.SetDefButtons(TvykButtonPanelButton::pbOkCancel);
    auto* ok = qobject_cast<TvykButton*>(first.ButtonList()[0].Control.data());
    auto* cancel = qobject_cast<TvykButton*>(first.ButtonList()[1].Control.data());
    ASSERT_TRUE(ok && cancel);
    EXPECT_TRUE(ok->isDefault());  // a dialog has one default button: check before the second
    // The number at the end of a name counts within the dialog: a second panel with the same
    // buttons gets the 2, as OKButton1 and CancelButton1 are taken.
    TvykButtonPanel second(&dialog);
    second.SetDefButtons(TvykButtonPanelButton::pbOkCancel);
    EXPECT_EQ(ok->objectName(), QStringLiteral("OKButton1"));
    EXPECT_EQ(ok->ModalResult(), 1);
    EXPECT_EQ(cancel->objectName(), QStringLiteral("CancelButton1"));
    EXPECT_TRUE(cancel->Cancel());
    EXPECT_EQ(cancel->ModalResult(), 2);
    EXPECT_EQ(second.ButtonList()[0].Control->objectName(), QStringLiteral("OKButton2"));
    EXPECT_EQ(second.ButtonList()[1].Control->objectName(), QStringLiteral("CancelButton2"));

    first.SetDefButtons(TvykButtonPanelButton::pbFromSet);
    // The buttons come in the panel's own order, not in that of the set: Save, Yes, Apply is laid
    // out as Yes, Apply, Save. The numbering is back at 1 for these names.
    first.SetDefButtonSet({TvykButtonPanelButtonType::btSave, TvykButtonPanelButtonType::btYes,
                           TvykButtonPanelButtonType::btApply});
    ASSERT_EQ(first.ButtonList().size(), 3u);
    EXPECT_EQ(first.ButtonList()[0].Control->objectName(), QStringLiteral("YesButton1"));
    EXPECT_EQ(first.ButtonList()[1].Control->objectName(), QStringLiteral("bernehmenButton1"));
    EXPECT_EQ(first.ButtonList()[2].Control->objectName(), QStringLiteral("SpeichernButton1"));
}

TEST(ButtonPanel, ReportsClicksAndClosesTheDialogWithTheResult) {
    QDialog dialog;
    TvykButtonPanel panel(&dialog);
    panel.SetButtons({QStringLiteral("Eins"), QStringLiteral("Zwei")});
    QSignalSpy clicks(&panel, &TvykButtonPanel::ClickButton);
    qobject_cast<QPushButton*>(panel.ButtonList()[1].Control.data())->click();
    ASSERT_EQ(clicks.size(), 1);
    // The signal carries the zero-based index, so the second button reports 1, and a button made
    // from a free caption has the type btCustom.
    EXPECT_EQ(clicks[0][0].toInt(), 1);
    EXPECT_EQ(clicks[0][1].value<TvykButtonPanelButtonType>(), TvykButtonPanelButtonType::btCustom);

    // Replaces the free captions with a predefined pair. Clicking its second button ends the
    // dialog with the result 7.
    panel.SetDefButtons(TvykButtonPanelButton::pbYesNo);
    qobject_cast<QPushButton*>(panel.ButtonList()[1].Control.data())->click();
    EXPECT_EQ(dialog.result(), 7);
}

TEST(ButtonPanel, HiddenButtonsTakeNoPlaceWhenAsked) {
    TvykButtonPanel panel;
    panel.SetDefButtons(TvykButtonPanelButton::pbAbortRetryIgnore);
    const auto& items = panel.ButtonList();
    const int thirdX = items[2].Control->x();
    items[1].Control->hide();
    panel.SetvykShowHiddenButtons(false);
    // Right alignment may move the first button too, so the distance between the buttons is
    // compared instead of a position. With the middle one visible it spans two steps, without it
    // one: at a step of 81, 162 becomes 81.
    EXPECT_EQ(items[2].Control->x(), items[0].Control->x() + (thirdX - items[0].Control->x()) / 2);
}

TEST(ButtonPanel, WritesInfoOnlyWhileTheLedIsShown) {
    TvykButtonPanel panel;
    // Without the LED the text is dropped, not kept for later: there is no LED object and the
    // caption stays empty.
    panel.vykWriteInfo(QStringLiteral("nichts"));
    EXPECT_EQ(panel.Led(), nullptr);
    EXPECT_TRUE(panel.vykCaption().isEmpty());

    panel.SetvykShowLedWithLabel(true);
    ASSERT_NE(panel.Led(), nullptr);
    EXPECT_EQ(panel.Led()->Farbe(), TvykFarbenCode::fcGreen);
    EXPECT_FALSE(panel.Led()->pixmap().isNull());  // green pictures also on first switch-on
    panel.vykWriteInfo(QStringLiteral("Verbunden"), true, TvykFarbenCode::fcRed);
    EXPECT_EQ(panel.InfoLabel()->text(), QStringLiteral("Verbunden"));
    EXPECT_TRUE(panel.Led()->Hell());
    EXPECT_EQ(panel.Led()->Farbe(), TvykFarbenCode::fcRed);
}

TEST(TempLed, BlinksAndRestoresTheLitState) {
    TTempLed led;
    EXPECT_TRUE(led.pixmap().isNull());  // no colour yet: no picture
    led.SetFarbe(TvykFarbenCode::fcOrange);
    const QImage dark = led.pixmap().toImage();
    led.SetHell(true);
    const QImage lit = led.pixmap().toImage();
    ASSERT_FALSE(lit.isNull());
    EXPECT_NE(lit, dark);

    int toggles = 0;
    bool last = led.Hell();
    led.SetBlinken(true);
    // Waiting runs the event loop, which the blinking needs. The lambda counts the changes it sees
    // between polls and is satisfied with three, so it assumes no exact blink rate.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (led.Hell() != last) {
                last = led.Hell();
                ++toggles;
            }
            return toggles >= 3;
        },
        5000));
    led.SetHell(false);  // set while blinking: lost
    led.SetBlinken(false);
    // Switching the blinking off brings back the state from before it began, which was lit, and
    // with it the same picture.
    EXPECT_TRUE(led.Hell());
    EXPECT_EQ(led.pixmap().toImage(), lit);
}

TEST(TempLed, EveryColourHasItsPictures) {
    // The loop takes fcOrange as the last colour; one added behind it would go untested until the
    // bound is moved.
    for (int colour = 0; colour <= static_cast<int>(TvykFarbenCode::fcOrange); ++colour) {
        for (bool on : {true, false}) {
            const QString name = TTempLed::ResourceName(static_cast<TvykFarbenCode>(colour), on);
            // A missing resource gives a null pixmap of size 0 x 0, so the size check also proves
            // that the picture exists.
            const QPixmap picture(name);
            EXPECT_EQ(picture.size(), QSize(16, 16)) << name.toStdString();
        }
    }
}

}  // namespace
