/*
 * Tests the unbound text and numeric edits for key handling, style colours, validation, caption
 * and info box, together with the number formatting. The dialog fixture records the keys and
 * characters that the first edit's handlers receive and counts clicks on a default button, which
 * shows whether Enter slipped through to the dialog. Colours are read from the rendered widget and
 * depend on focus, error and read-only state together. The formatting tests call the helper
 * directly with a German locale and need no window.
 */
#include "WidgetTestSupport.h"
#include "controls/CurrencyEdit.h"
#include "controls/EditStyles.h"
#include "controls/ErpButtonEdit.h"
#include "controls/TextEdit.h"
#include "foundation/GuiFunctions.h"
#include "foundation/NumberFormat.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A dialog with two text edits, a numeric edit and a default button; records
// what the first edit's key handlers saw.
class EditDialog : public testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&m_dialog);
        m_first = new TvykcxTextEdit(&m_dialog);
        m_second = new TvykcxTextEdit(&m_dialog);
        m_number = new TvykcxCurrencyEdit(&m_dialog);
        m_ok = new QPushButton(QStringLiteral("OK"), &m_dialog);
        // In a QDialog an Enter that the edit does not take would click this button, so a count of
        // 0 proves that the key was consumed.
        m_ok->setDefault(true);
        for (QWidget* widget : {static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_second),
                                static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_ok)}) {
            layout->addWidget(widget);
        }
        QObject::connect(m_ok, &QPushButton::clicked, [this] { ++m_okClicks; });
        // The handler records the key as it receives it: a key the edit has already used up
        // arrives as 0.
        m_first->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) { m_keysDown.push_back(key); };
        m_first->OnKeyPress = [this](QChar& key) { m_charsPressed.push_back(key); };
        // The focus assertions hold only in an active window, so SetUp stops here if the dialog
        // does not become active.
        ASSERT_TRUE(ShowActive(m_dialog));
        m_first->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_first->hasFocus(); }));
    }

    QDialog m_dialog;
    TvykcxTextEdit* m_first = nullptr;
    TvykcxTextEdit* m_second = nullptr;
    TvykcxCurrencyEdit* m_number = nullptr;
    QPushButton* m_ok = nullptr;
    int m_okClicks = 0;
    std::vector<int> m_keysDown;
    std::vector<QChar> m_charsPressed;
};

TEST_F(EditDialog, EnterAsTabMovesTheFocusAndFiresNoDefaultButton) {
    m_first->setText(QStringLiteral("abc"));
    QTest::keyClick(m_first, Qt::Key_Return);
    EXPECT_TRUE(m_second->hasFocus());
    EXPECT_EQ(m_okClicks, 0);
    EXPECT_EQ(m_first->text(), QStringLiteral("abc"));
    // Enter has been spent on moving the focus, so the handler gets 0 instead of Key_Return.
    EXPECT_EQ(m_keysDown, std::vector<int>{0});
    // The key-press handler still sees the confirming QChar().
    EXPECT_EQ(m_charsPressed, std::vector<QChar>{QChar()});
}

TEST_F(EditDialog, EnterIsDeliveredWhenEnterAsTabIsOff) {
    // Now the handler gets the real key and the focus stays, but the dialog's default button is
    // still not clicked.
    m_first->vykProperties().ReturnAsTab = false;
    QTest::keyClick(m_first, Qt::Key_Return);
    EXPECT_TRUE(m_first->hasFocus());
    EXPECT_EQ(m_keysDown, std::vector<int>{Qt::Key_Return});
    EXPECT_EQ(m_charsPressed, std::vector<QChar>{QChar()});
    EXPECT_EQ(m_okClicks, 0);
}

TEST_F(EditDialog, EnterAndEscNeverChangeTheTextAndEscNeverConfirms) {
    for (bool returnAsTab : {true, false}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            m_first->vykProperties().ReturnAsTab = returnAsTab;
            // With ReturnAsTab on, the pass before moved the focus to the next edit, so each pass
            // takes it back.
            m_first->setFocus();
            m_first->setText(QStringLiteral("12"));
            m_charsPressed.clear();
            QTest::keyClick(m_first, key);
            EXPECT_EQ(m_first->text(), QStringLiteral("12")) << key << returnAsTab;
            ASSERT_EQ(m_charsPressed.size(), 1u);
            // Return and Enter reach the key-press handler as a null character, the sign for
            // confirming. Escape must bring a character that is not null, or a handler would take
            // it for a confirmation.
            EXPECT_EQ(m_charsPressed.front().isNull(), key != Qt::Key_Escape) << key;
        }
    }
}

TEST_F(EditDialog, CtrlYClearsEditableEditsOnly) {
    struct Case {
        QWidget* edit;
        bool readOnly;
        Qt::KeyboardModifiers modifiers;
        bool cleared;
    };
    // The last row sends a plain Y, which is ordinary input and must not clear. Both read-only
    // rows show that the shortcut respects the lock.
    const Case cases[] = {
        {m_first, false, Qt::ControlModifier, true},
        {m_first, false, Qt::ControlModifier | Qt::ShiftModifier, true},
        {m_first, true, Qt::ControlModifier, false},
        {m_number, false, Qt::ControlModifier, true},
        {m_number, true, Qt::ControlModifier, false},
        {m_first, false, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        // Valid for both kinds of edit, as each derives from QLineEdit. The lock is set anew in
        // every pass because the edits are reused.
        auto* line = static_cast<QLineEdit*>(c.edit);
        line->setReadOnly(c.readOnly);
        // The number is set through its value so that text and value agree; clearing must then
        // empty both of them.
        if (c.edit == m_number) {
            m_number->SetValue(12.5);
        } else {
            m_first->setText(QStringLiteral("12"));
        }
        line->setFocus();
        QTest::keyClick(c.edit, Qt::Key_Y, c.modifiers);
        EXPECT_EQ(line->text().isEmpty(), c.cleared) << line->text().toStdString();
        if (c.edit == m_number) {
            EXPECT_EQ(m_number->Value().has_value(), !c.cleared);
        }
    }
}

TEST_F(EditDialog, StyleColoursFollowFocusErrorAndReadOnly) {
    const QColor base = QApplication::palette().color(QPalette::Base);
    const QColor tooltip = QApplication::palette().color(QPalette::ToolTipBase);
    // The focus leaves the first edit, so its unfocused colours can be read first.
    m_second->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_second->hasFocus(); }));
    EXPECT_EQ(CentreColour(*m_second), QColor(192, 220, 192));  // focused standard
    EXPECT_EQ(CentreColour(*m_first), base);

    // An error text alone switches the colour. It has a lighter shade without focus and a stronger
    // one with it, and it outranks the read-only colour.
    m_first->vykProperties().SetFehlerInfo(QStringLiteral("falsch"));
    EXPECT_EQ(CentreColour(*m_first), QColor(255, 180, 180));
    m_first->setReadOnly(true);
    EXPECT_EQ(CentreColour(*m_first), QColor(255, 180, 180));  // the error wins
    m_first->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_first->hasFocus(); }));
    EXPECT_EQ(CentreColour(*m_first), QColor(255, 50, 100));
    // An empty error text removes the error, and the read-only colour beneath it shows again.
    m_first->vykProperties().SetFehlerInfo(QString());
    EXPECT_EQ(CentreColour(*m_first), tooltip);  // read-only keeps its colour when focused
    m_first->setReadOnly(false);
    EXPECT_EQ(CentreColour(*m_first), QColor(192, 220, 192));
}

TEST_F(EditDialog, F2IsSwallowedByTheNumericEditOnlyWithoutModifiers) {
    std::vector<int> keys;
    m_number->OnKeyDown = [&keys](int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Shift) {  // the test presses Shift on its own first
            keys.push_back(key);
        }
    };
    m_number->setFocus();
    QTest::keyClick(m_number, Qt::Key_F2);
    QTest::keyClick(m_number, Qt::Key_F2, Qt::ShiftModifier);
    // Plain F2 is used up by the edit and seen as 0; with Shift it arrives unchanged.
    EXPECT_EQ(keys, (std::vector<int>{0, Qt::Key_F2}));
}

TEST_F(EditDialog, NumericEditTakesGermanInputAndKeepsItsValueOnBadInput) {
    m_number->setFocus();
    // Setting the text does not yet change the value; that happens on validation, when the edit is
    // left. The text is then rewritten in the display format, from 1.234,5 to 1.234,50.
    m_number->setText(QStringLiteral("1.234,5"));
    m_second->setFocus();  // leaving validates
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_second->hasFocus(); }));
    EXPECT_EQ(m_number->Value(), std::optional<double>(1234.5));
    EXPECT_EQ(m_number->text(), QStringLiteral("1.234,50"));

    m_number->setText(QStringLiteral("12x"));
    // Failed validation leaves the last good value and the wrong text side by side, so Value()
    // must not be read as the number on display.
    EXPECT_FALSE(m_number->vykValidate());
    EXPECT_EQ(m_number->Value(), std::optional<double>(1234.5));
    EXPECT_EQ(m_number->text(), QStringLiteral("12x"));
    EXPECT_EQ(CentreColour(*m_number), QColor(255, 180, 180));

    m_number->setText(QString());
    // Empty input is valid and means no value, not 0. It also takes away the error colour left by
    // 12x.
    EXPECT_TRUE(m_number->vykValidate());
    EXPECT_FALSE(m_number->Value().has_value());
    EXPECT_EQ(CentreColour(*m_number), QApplication::palette().color(QPalette::Base));
}

TEST(NumberFormat, FormatsWithAnExplicitGermanLocale) {
    // The locale is given explicitly, so the results do not depend on the machine's settings.
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        double value;
        const char* format;
        const char* expected;
    };
    // A second section after the semicolon serves negative numbers and brings its own sign:
    // -1234.5 becomes \"- 1.234,50\". Without one a minus is put in front, as in -2,5. A leading
    // comma turns on grouping, # drops digits that are not needed, and other text such as kg is
    // copied. -0.001 rounds to zero at two places and loses its minus.
    const Case cases[] = {
        {1234.5, ",0.00;- ,0.00", "1.234,50"},
        {-1234.5, ",0.00;- ,0.00", "- 1.234,50"},
        {0.0, ",0.00;- ,0.00", "0,00"},
        {1234567890.0, "0", "1234567890"},
        {12.3456, ",0.000 kg", "12,346 kg"},
        {-2.5, "0.0", "-2,5"},
        {2.5, "0.##", "2,5"},
        {-0.001, "0.00", "0,00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TvykNumberFormat::Format(c.value, QString::fromLatin1(c.format), german),
                  QString::fromUtf8(c.expected))
            << c.format << " " << c.value;
    }
}

TEST(NumberFormat, ParsesGermanAndPlainInput) {
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // The dot is read by context: a group separator in 1.234,5, but a decimal point in 1.5. The
    // spaced minus that the format writes can be read back. Empty and malformed texts give no
    // value, so callers can tell them from 0.
    const Case cases[] = {
        {"1.234,5", 1234.5},   {"1234,5", 1234.5},         {"- 1.234,50", -1234.5},
        {"1.5", 1.5},          {"1234567890", 1234567890}, {"", std::nullopt},
        {"abc", std::nullopt}, {"1,2,3", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TvykNumberFormat::Parse(QString::fromLatin1(c.text), german), c.expected)
            << c.text;
    }
}

TEST(EditCaption, IsPlacedLeftOfTheEditAndFocusesIt) {
    QWidget window;
    window.resize(400, 100);
    auto* edit = new TvykcxTextEdit(&window);
    edit->setGeometry(200, 20, 120, 24);
    // The caption belongs to the edit's properties; its label is on screen only while it is set
    // visible.
    TvykVorEditLabel& caption = edit->vykProperties().VorLabel();
    caption.SetText(QStringLiteral("Benutzer"));
    caption.SetWidth(100);
    caption.SetVisible(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QLabel* label = caption.oLabel();
    ASSERT_NE(label, nullptr);
    const int width = TvykGuiFunctions::GetRealVallue4CurrentPPI(100, label);
    EXPECT_EQ(label->text(), QStringLiteral("Benutzer"));
    EXPECT_EQ(label->width(), width);
    // The label ends a small gap before the edit: at 96 pixels per inch 200 - 100 - 2 = 98.
    EXPECT_EQ(label->x(), 200 - width - TvykGuiFunctions::GetRealVallue4CurrentPPI(2, label));
    EXPECT_EQ(label->buddy(), edit);

    caption.SetVisible(false);
    // Hiding gives the label up, so oLabel() is null again and a pointer taken earlier should not
    // be kept.
    EXPECT_EQ(caption.oLabel(), nullptr);
}

TEST(EditInfoBox, NamesOwnerEditAndDataBinding) {
    QWidget owner;
    owner.setObjectName(QStringLiteral("form"));
    TvykcxErpButtonEdit edit(&owner);
    edit.setObjectName(QStringLiteral("edServer"));
    EXPECT_EQ(TvykCustomVorLabelEditProperties::InfoBoxText(edit),
              QStringLiteral("Owner.ClassName:\r\nQWidget\r\n\r\nName:\r\nedServer\r\n\r\n"
                             "ClassName:\r\nTvykcxErpButtonEdit"));
    // This edit has no binding of its own, so the properties are set by name. A data source that
    // is present but null is listed as nil, and the data lines follow the general ones.
    edit.setProperty("DataSource", QVariant::fromValue<QObject*>(nullptr));
    edit.setProperty("DataField", QStringLiteral("MENGE"));
    EXPECT_TRUE(TvykCustomVorLabelEditProperties::InfoBoxText(edit).endsWith(
        QStringLiteral("\r\n\r\nDataSource:\r\nnil\r\n\r\nDataField:\r\nMENGE")));
}

}  // namespace
