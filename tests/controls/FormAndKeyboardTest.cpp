/*
 * Checks that a form keeps its geometry in the registry between closing and showing, and that the
 * on-screen keyboard types into the edit that has the focus. The form tests share a fixture that
 * points the settings at a temporary directory, creates the registry there and hands it to the
 * form. They then either close the form and read the stored values, or write values first and look
 * at the geometry that show() produces. The keyboard test clicks the key buttons one by one and
 * compares the text that arrives in the edit.
 */
#include "WidgetTestSupport.h"
#include "controls/IndividualForm.h"
#include "controls/TextEdit.h"
#include "foundation/Registry.h"
#include "platform/touchkeyboard/TouchKeyboard.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

class CountingForm : public TvykIndividualForm<QWidget> {
public:
    int afterShows = 0;

protected:
    void AfterShow() override { ++afterShows; }
};

class FormPositions : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // QSettings::setPath has no effect on settings objects that exist already, so it has to
        // run before the registry is created.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        m_registry = TvykRegistry::CreateWithPathAppName(QStringLiteral("/opt/vyk/t/"),
                                                         QStringLiteral("vykKalvio"));
        m_form.setObjectName(QStringLiteral("MainForm"));
        m_form.SetvykRegistry(m_registry.get());
    }
    // The default of -1 tells a value that was never stored from a stored 0, such as the
    // WindowState of a normal window.
    int Read(const char* key) {
        return m_registry->vykReadInteger(QStringLiteral("FormPositions\\MainForm"),
                                          QString::fromLatin1(key), -1);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TvykRegistry> m_registry;
    // Declared after the registry, so it is destroyed first and the raw pointer it was given stays
    // valid for its whole life.
    CountingForm m_form;
};

TEST_F(FormPositions, SavesOnCloseAndRestoresOnShow) {
    m_form.setGeometry(40, 50, 300, 200);
    m_form.show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form.afterShows == 1; }));
    m_form.move(60, 70);
    m_form.close();
    EXPECT_EQ(Read("Left"), m_form.geometry().left());
    EXPECT_EQ(Read("Top"), m_form.geometry().top());
    EXPECT_EQ(Read("Width"), 300);
    EXPECT_EQ(Read("Height"), 200);
    EXPECT_EQ(Read("WindowState"), 0);

    const QRect saved = m_form.geometry();
    // A different geometry makes sure that the comparison after show() can only succeed with the
    // stored values. It is compared without running the event loop, so the restore has to happen
    // within show() itself.
    m_form.setGeometry(10, 10, 100, 100);
    m_form.show();
    EXPECT_EQ(m_form.geometry(), saved);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form.afterShows == 2; }));
}

TEST_F(FormPositions, CentresAWindowOffEveryScreen) {
    const QString path = QStringLiteral("FormPositions\\MainForm");
    // The stored place lies outside the screens, so only the size is taken over. On a screen of
    // 800 by 600 at the origin, the 200 by 100 window lands at 300, 250.
    m_registry->vykWriteInteger(path, QStringLiteral("Left"), 20000);
    m_registry->vykWriteInteger(path, QStringLiteral("Top"), 20000);
    m_registry->vykWriteInteger(path, QStringLiteral("Width"), 200);
    m_registry->vykWriteInteger(path, QStringLiteral("Height"), 100);
    m_form.show();
    const QRect screen = QGuiApplication::screens().first()->geometry();
    EXPECT_EQ(m_form.geometry(), QRect(screen.left() + (screen.width() - 200) / 2,
                                       screen.top() + (screen.height() - 100) / 2, 200, 100));
}

TEST_F(FormPositions, NeverRestoresMinimisedAndKeepsTheNormalSizeOfAMaximisedWindow) {
    const QString path = QStringLiteral("FormPositions\\MainForm");
    m_registry->vykWriteInteger(path, QStringLiteral("WindowState"), 1);
    m_form.show();
    EXPECT_FALSE(m_form.isMinimized());

    // The normal geometry has to be set before maximising: closing stores state 2 together with
    // 250 by 150, not the size of the maximised window.
    m_form.setGeometry(30, 40, 250, 150);
    m_form.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form.isMaximized(); }));
    m_form.close();
    EXPECT_EQ(Read("WindowState"), 2);
    EXPECT_EQ(Read("Width"), 250);
    EXPECT_EQ(Read("Height"), 150);
}

TEST(FormWithoutRegistry, StoresNothing) {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    CountingForm form;
    form.setObjectName(QStringLiteral("Dialog"));
    form.show();
    form.close();
    // The form never received a registry. This one is created after closing, only to look for a
    // key that the form might have left.
    auto registry = TvykRegistry::CreateWithPathAppName(QStringLiteral("/opt/vyk/t/"), "vykKalvio");
    EXPECT_FALSE(registry->vykOpenKey(QStringLiteral("FormPositions\\Dialog"), false));
}

TEST(TouchKeyboard, TypesIntoTheFocusedEdit) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TvykcxTextEdit(&window);
    auto* keyboard = new TvykTouchKeyboard(&window);
    layout->addWidget(edit);
    layout->addWidget(keyboard);
    ASSERT_TRUE(ShowActive(window));
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));

    // Shift holds for one letter, so "W" is followed by small letters. "Leer" types the space, and
    // the arrow removes the "1" again, which leaves "Waage " with its trailing space. The arrow
    // lies outside Latin-1, hence fromUtf8.
    for (const char* key : {"Shift", "W", "a", "a", "g", "e", "Leer", "1", "←"}) {
        QPushButton* button = keyboard->KeyButton(QString::fromUtf8(key));
        ASSERT_NE(button, nullptr) << key;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(edit->text(), QStringLiteral("Waage "));
    EXPECT_TRUE(edit->hasFocus());

    ASSERT_TRUE(keyboard->SetLayoutName(QStringLiteral("NumPad")));
    // An unknown layout name is refused and leaves the current layout in place.
    EXPECT_FALSE(keyboard->SetLayoutName(QStringLiteral("Qwerty")));
    EXPECT_EQ(keyboard->LayoutName(), QStringLiteral("NumPad"));
    edit->clear();
    for (const char* key : {"1", "2", ",", "5"}) {
        QTest::mouseClick(keyboard->KeyButton(QString::fromLatin1(key)), Qt::LeftButton);
    }
    EXPECT_EQ(edit->text(), QStringLiteral("12,5"));
}

}  // namespace
