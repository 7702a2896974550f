/*
 * Drives a barcode view with key presses, a click for manual entry and a message, with no page or
 * module behind it. NotingBarcodeView overrides the two hooks of the base class: one supplies the
 * typed code, the other records the code that is handed on. Both also look at the view's state
 * while they run, because the focus timer and the field's text change again before the outer call
 * returns.
 */
#include "controls/TextEdit.h"
#include "terminal/CustomBarcodeView.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

namespace {

// A barcode view that notes the codes it is handed.
class NotingBarcodeView : public TCustomBarcodeView {
public:
    NotingBarcodeView() : TCustomBarcodeView(nullptr, nullptr, nullptr, nullptr) {}

    QStringList Codes;
    std::optional<QString> ManualCode;  // what the operator types by hand; none: cancelled
    bool FocusTimerRanDuringInput = true;

protected:
    // Returning false stands for a cancelled dialog and leaves ABarcode untouched. The timer is
    // sampled here because it is running again by the time lblBarCodeClick returns.
    bool DoInputEingabe(QString& ABarcode) override {
        FocusTimerRanDuringInput = FocusTimer().isActive();
        if (!ManualCode) {
            return false;
        }
        ABarcode = *ManualCode;
        return true;
    }
    void DoBarcode(const QString& ABarcode) override {
        Codes << ABarcode;
        EXPECT_EQ(BarcodeEdit()->text(), ABarcode)
            << "the field keeps the code while it is handled";
    }
};

TEST(CustomBarcodeView, EnterHandsTheCodeAndEmptiesTheField) {
    NotingBarcodeView view;
    view.show();
    TvykcxTextEdit& field = *view.BarcodeEdit();
    EXPECT_FALSE(field.vykProperties().ReturnAsTab) << "Enter must reach the view";
    EXPECT_EQ(view.FocusTimer().interval(), TCustomBarcodeView::kFocusIntervalMs);
    EXPECT_TRUE(view.FocusTimer().isActive());

    QTest::keyClicks(&field, QStringLiteral("100001000001"));
    QTest::keyClick(&field, Qt::Key_Return);
    QTest::keyClick(&field, Qt::Key_Enter);  // an empty field hands an empty code
    // The second, empty entry also shows that the first Enter cleared the field; otherwise the
    // same code would come twice.
    EXPECT_EQ(view.Codes, QStringList({QStringLiteral("100001000001"), QString()}));
    EXPECT_TRUE(field.text().isEmpty());
}

TEST(CustomBarcodeView, ManualEntryIsHandledLikeAScan) {
    NotingBarcodeView view;
    view.ManualCode = QStringLiteral("1000010000019100");
    view.lblBarCodeClick();
    EXPECT_EQ(view.Codes, QStringList{QStringLiteral("1000010000019100")});
    EXPECT_FALSE(view.FocusTimerRanDuringInput) << "the focus keeper waits for the dialog";
    EXPECT_TRUE(view.FocusTimer().isActive());
    EXPECT_TRUE(view.BarcodeEdit()->text().isEmpty());

    view.ManualCode.reset();  // cancelled
    view.lblBarCodeClick();
    EXPECT_EQ(view.Codes.size(), 1);
    EXPECT_TRUE(view.FocusTimer().isActive());
}

TEST(CustomBarcodeView, FieldHasTheFocusAsSoonAsAMessageIsTappedAway) {
    NotingBarcodeView view;
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.FocusTimer().stop();  // not the focus keeper: the end of the message
    view.BarcodeEdit()->setFocus();
    ASSERT_TRUE(view.BarcodeEdit()->hasFocus());
    // ShowMessagePanel blocks until the tap, so the tap has to be queued before the call.
    QTimer::singleShot(50, &view, [&] {
        EXPECT_FALSE(view.BarcodeEdit()->hasFocus()) << "the footer is disabled meanwhile";
        view.pnlMessageClick();
    });
    view.ShowMessagePanel(QStringLiteral("Hinweis"), true);
    EXPECT_TRUE(view.BarcodeEdit()->hasFocus());
}

}  // namespace
