/*
 * Tests the edit with up to two buttons whose function decides their look, shortcut, letter case,
 * input mask and double-click kind. A shortcut, a mouse click and a direct call lead to the same
 * button click, which may ask a global hook for a value and then reports the button's index. The
 * fixture records these indexes and the keys the edit's handler sees, so a test can tell a
 * consumed shortcut from a key that went on. Changing a function resets what the previous one had
 * set, and several tests follow such changes.
 */
#include "WidgetTestSupport.h"
#include "controls/ErpButtonEdit.h"

#include <QIntValidator>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using F = TzerIraButtonEditFunction;

// A shown window with one ERP edit that records its key-downs and button clicks.
class ErpEdit : public testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&m_window);
        m_edit = new TvykcxErpButtonEdit(&m_window);
        m_other = new TvykcxErpButtonEdit(&m_window);
        layout->addWidget(m_edit);
        layout->addWidget(m_other);
        // Records what is left of a key after the edit has handled it: 0 if a button's shortcut
        // used it up, otherwise the key itself.
        m_edit->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
            if (key != Qt::Key_Alt && key != Qt::Key_Shift) {  // pressed on their own first
                m_keys.push_back(key);
            }
        };
        Props().OnAfterButtonClick = [this](TzerIraButtonEditProperties&, int index) {
            m_clicks.push_back(index);
        };
        ASSERT_TRUE(ShowActive(m_window));
        m_edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_edit->hasFocus(); }));
    }
    // The hook is global and one test stores a lambda that refers to its own locals, so it must
    // not outlive that test.
    void TearDown() override { ErpButtonValueHook = nullptr; }

    TzerIraButtonEditProperties& Props() { return m_edit->vykProperties(); }
    // A button that was never created counts as not visible.
    bool Visible(int index) const {
        return m_edit->Button(index) != nullptr && m_edit->Button(index)->isVisible();
    }

    QWidget m_window;
    TvykcxErpButtonEdit* m_edit = nullptr;
    TvykcxErpButtonEdit* m_other = nullptr;
    std::vector<int> m_keys;
    std::vector<int> m_clicks;
};

// No function means no button and no shortcut, yet Return still moves the focus on as in a plain
// text edit.
TEST_F(ErpEdit, WithoutFunctionsItIsATextEdit) {
    EXPECT_EQ(m_edit->ButtonCount(), 0);
    QTest::keyClicks(m_edit, "abc");
    QTest::keyClick(m_edit, Qt::Key_F2);
    EXPECT_EQ(m_edit->text(), "abc");
    EXPECT_TRUE(m_clicks.empty());
    EXPECT_EQ(m_keys.back(), Qt::Key_F2);  // no shortcut: F2 goes on
    QTest::keyClick(m_edit, Qt::Key_Return);
    EXPECT_TRUE(m_other->hasFocus());
}

TEST_F(ErpEdit, FunctionsSetLookShortcutCaseAndMask) {
    struct Case {
        F function;
        TvykEditButtonKind kind;
        const char* text;
        QKeyCombination shortCut;
        bool upperCase;
        TvykButtonEditDblClickType dblClick;
    };
    const QKeyCombination f2 = TzerIraButtonEditProperties::kF2;
    const Case cases[] = {
        {F::fPhone, TvykEditButtonKind::bkGlyph, "TBUTTONGLYPHPHONE", f2, false,
         TvykButtonEditDblClickType::dctNone},
        {F::fWeb, TvykEditButtonKind::bkGlyph, "TBUTTONGLYPHWEB", f2, false,
         TvykButtonEditDblClickType::dctNone},
        {F::fArtikel, TvykEditButtonKind::bkText, "F2", f2, true,
         TvykButtonEditDblClickType::dctArtikel},
        {F::fNamen, TvykEditButtonKind::bkText, "F2", f2, true,
         TvykButtonEditDblClickType::dctNamen},
        {F::fPopUpButton, TvykEditButtonKind::bkDown, "", TzerIraButtonEditProperties::kAltF2,
         false, TvykButtonEditDblClickType::dctNone},
    };
    for (const Case& c : cases) {
        // A new edit for each case, so no setting is left over from the function before.
        TvykcxErpButtonEdit edit;
        TzerIraButtonEditProperties& props = edit.vykProperties();
        props.SetButton1Function(c.function);
        ASSERT_EQ(edit.ButtonCount(), 1);
        EXPECT_TRUE(edit.Button(0)->isVisible());
        EXPECT_EQ(edit.ButtonKind(0), c.kind);
        EXPECT_EQ(edit.ButtonText(0), c.text);
        EXPECT_FALSE(edit.Button(0)->icon().pixmap(15, 15).isNull());
        EXPECT_EQ(props.Button1ShortCut, c.shortCut);
        EXPECT_EQ(edit.UpperCase(), c.upperCase);
        EXPECT_EQ(props.DblClickType, c.dblClick);
        // Taking the function away hides the button but keeps it, so Button(0) is still valid.
        // Shortcut, glyph and kind fall back to their defaults.
        props.SetButton1Function(F::fNone);
        EXPECT_FALSE(edit.Button(0)->isVisible());
        EXPECT_EQ(props.Button1ShortCut, TzerIraButtonEditProperties::kNoShortCut);
        EXPECT_EQ(props.Button1Glyph(), TvykButtonEditGlyph::gStandard);
        EXPECT_EQ(edit.ButtonKind(0), TvykEditButtonKind::bkEllipsis);
    }

    // This function brings an input mask and upper case, so the accepted keys of \"1ab-12x 45\"
    // give \"AB-12 45\".
    Props().SetButton1Function(F::fGefall);
    QTest::keyClicks(m_edit, "1ab-12x 45");  // the leading digit and the x are refused
    EXPECT_EQ(m_edit->text(), "AB-12 45");
    EXPECT_EQ(Props().Button1InF2, TvykButtonEditInF2::if2None);
    // The table name is kept for a function that works with custom tables and emptied by the
    // change to fArtikel. The mask of fGefall is gone as soon as the function changes.
    Props().Button1BereichCustomTabelle = "T";
    Props().SetButton1Function(F::fCustomTabellen);
    EXPECT_EQ(Props().Button1BereichCustomTabelle, "T");
    EXPECT_TRUE(m_edit->RegExMask().isEmpty());
    Props().SetButton1Function(F::fArtikel);
    EXPECT_TRUE(Props().Button1BereichCustomTabelle.isEmpty());
}

TEST_F(ErpEdit, ResettingTheMaskLeavesAValidatorSetFromOutside) {
    QObject owner;
    // The QPointer turns null if the edit deletes the validator, which it does not own.
    QPointer<QIntValidator> outside = new QIntValidator(&owner);
    m_edit->setValidator(outside);
    Props().SetButton1Function(F::fArtikel);  // resets the mask
    ASSERT_FALSE(outside.isNull());
    EXPECT_EQ(m_edit->validator(), outside.data());

    Props().SetButton1Function(F::fGefall);  // the edit's own mask replaces it
    EXPECT_NE(m_edit->validator(), outside.data());
    // Removes the edit's own mask. The outside validator is not put back, so the edit has none,
    // but the object itself is still alive.
    Props().SetButton1Function(F::fArtikel);
    EXPECT_EQ(m_edit->validator(), nullptr);
    EXPECT_FALSE(outside.isNull());
}

TEST_F(ErpEdit, ShortcutsAndMouseClickTheButtons) {
    Props().SetButton1Function(F::fMail);
    // Each button has its own shortcut, F2 for the first and Alt+F2 for the second, so both can be
    // reached from the keyboard.
    Props().SetButton2Function(F::fPopUpButton);
    ASSERT_EQ(m_edit->ButtonCount(), 2);
    EXPECT_EQ(m_edit->ButtonKind(1), TvykEditButtonKind::bkDown);
    EXPECT_EQ(Props().Button2ShortCut, TzerIraButtonEditProperties::kAltF2);

    QTest::keyClick(m_edit, Qt::Key_F2);
    QTest::keyClick(m_edit, Qt::Key_F2, Qt::AltModifier);
    QTest::keyClick(m_edit, Qt::Key_F2, Qt::ShiftModifier);  // no button's shortcut
    EXPECT_EQ(m_clicks, (std::vector<int>{0, 1}));
    // The two shortcuts were consumed and appear as 0. Shift+F2 matches neither button and reaches
    // the handler as F2, without a click.
    EXPECT_EQ(m_keys, (std::vector<int>{0, 0, Qt::Key_F2}));

    // A button drawn in the edit reacts to the mouse like its shortcut.
    const QList<QToolButton*> buttons = m_edit->findChildren<QToolButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    QToolButton* first = nullptr;
    // Qt draws each action of a line edit as a tool button; the one wanted is found by its default
    // action, not by its place in the list.
    for (QToolButton* button : buttons) {
        if (button->defaultAction() == m_edit->Button(0)) {
            first = button;
        }
    }
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(m_clicks.back(), 0);

    // The same shortcut on button 1 takes it away from button 2; a hidden button
    // does not react.
    Props().SetButton1Function(F::fPopUpButton);
    EXPECT_EQ(Props().Button2ShortCut, TzerIraButtonEditProperties::kNoShortCut);
    Props().SetButton2Function(F::fNone);
    EXPECT_FALSE(Visible(1));
    // Starting from an empty list, Alt+F2 clicks the first button, its new owner. Plain F2 now
    // belongs to nobody and adds nothing, so a single 0 remains.
    m_clicks.clear();
    QTest::keyClick(m_edit, Qt::Key_F2, Qt::AltModifier);
    QTest::keyClick(m_edit, Qt::Key_F2);
    EXPECT_EQ(m_clicks, std::vector<int>{0});
}

TEST_F(ErpEdit, TheValueHookFillsAndSelectsTheText) {
    Props().SetButton1Function(F::fCustom);
    m_edit->setText("alt");
    m_edit->ClickButton(0);
    EXPECT_EQ(m_edit->text(), "alt");  // no hook: nothing beyond the after-click event
    EXPECT_FALSE(m_edit->hasSelectedText());

    int hookIndex = -1;
    // The value comes in invalid and is the hook's to fill. Returning true puts it into the edit
    // and selects it, so the next key typed would replace it.
    ErpButtonValueHook = [&](TzerIraButtonEditProperties& sender, int index, QVariant& value) {
        EXPECT_EQ(&sender, &Props());
        EXPECT_FALSE(value.isValid());
        hookIndex = index;
        value = "4711";
        return true;
    };
    m_edit->ClickButton(0);
    EXPECT_EQ(hookIndex, 0);
    EXPECT_EQ(m_edit->text(), "4711");
    EXPECT_EQ(m_edit->selectedText(), "4711");
    // The after-click event comes with a hook and without one, once for each of the two clicks.
    EXPECT_EQ(m_clicks, (std::vector<int>{0, 0}));

    // Returning false refuses the value even though the hook has set it, so the text stays at
    // 4711.
    ErpButtonValueHook = [](TzerIraButtonEditProperties&, int, QVariant& value) {
        value = "nein";
        return false;
    };
    m_edit->ClickButton(0);
    EXPECT_EQ(m_edit->text(), "4711");
}

TEST_F(ErpEdit, DisplayLabelPopupMenuAndFromToRule) {
    TzerIraAnzEditLabel& label = Props().AnzLabel();
    label.SetAnzType(TzerIraButtonEditAnzLabelTyp::altName);
    m_edit->update();
    // The label does not have to exist right after the type is set, so the test asks for a repaint
    // and waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label.oLabel() != nullptr; }));
    EXPECT_GE(label.oLabel()->x(), m_edit->x() + m_edit->width());
    EXPECT_EQ(label.oLabel()->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(label.oLabel()->buddy(), nullptr);
    label.SetAnzType(TzerIraButtonEditAnzLabelTyp::altNone);
    EXPECT_EQ(label.oLabel(), nullptr);
    // The function's double-click kind follows a name display.
    label.SetAnzType(TzerIraButtonEditAnzLabelTyp::altAdresseKurz);
    // With a name display set, the double-click kind is the one for names here, although the
    // button was given another function.
    Props().SetButton1Function(F::fKst);
    EXPECT_EQ(Props().DblClickType, TvykButtonEditDblClickType::dctNamen);

    QMenu menu;
    QWidget notAMenu;
    Props().SetButtonPopupMenu(&menu);
    EXPECT_EQ(Props().ButtonPopupMenu(), &menu);
    // The property takes any widget but accepts only a menu. A wrong one also clears the menu set
    // before, instead of leaving it in place.
    Props().SetButtonPopupMenu(&notAMenu);
    EXPECT_EQ(Props().ButtonPopupMenu(), nullptr);

    // Links the two edits as from and to. Once the focus has moved on, a to value below the from
    // value is raised to it: from B, A becomes B while C stays.
    Props().BisButtonEdit = m_other;
    for (const char* to : {"A", "C"}) {
        // Every pass has to begin in the from edit, because the rule takes effect on the move from
        // it to the other.
        m_edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_edit->hasFocus(); }));
        m_edit->setText("B");
        m_other->setText(to);
        m_other->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_other->hasFocus(); }));
        EXPECT_EQ(m_other->text(), std::string(to) == "A" ? "B" : "C");
    }
}

}  // namespace
