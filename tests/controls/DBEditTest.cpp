/*
 * Tests edits bound to a memory table through a data source, from the typed text to the posted
 * field and back. Typing puts the record into edit state, leaving the edit writes into the
 * record's buffer, and posting first collects input that is still pending. The fixture's three
 * records keep null, zero and empty text apart, and most tests start on the first one. Focus
 * decides when input is written, so the window has to be active and the helpers wait until the
 * focus has really moved.
 */
#include "WidgetTestSupport.h"
#include "controls/CurrencyEdit.h"
#include "controls/ErpButtonEdit.h"
#include "controls/TextEdit.h"

#include <QVBoxLayout>

#include <memory>

namespace {

// A window with a text, a numeric and an ERP edit bound to the articles
// "Mehl" 10.5 "L1", "Salz" null "", "Hefe" 0 null, and a free edit to move to.
class DBEdits : public testing::Test {
protected:
    void SetUp() override {
        m_table.AddFieldDef("Name", TFieldType::ftString, 20);
        m_table.AddFieldDef("Menge", TFieldType::ftFloat);
        m_table.AddFieldDef("Charge", TFieldType::ftString, 10);
        m_table.Open();
        Add("Mehl", 10.5, "L1");
        Add("Salz", {}, "");
        Add("Hefe", 0.0, {});
        // Appending left the cursor on the last record; the tests expect to start on Mehl.
        m_table.First();
        m_source.setObjectName("dsoArtikel");
        m_source.SetDataSet(&m_table);

        auto* layout = new QVBoxLayout(&m_window);
        m_name = new TvykcxDBTextEdit(&m_window);
        m_menge = new TvykcxDBCurrencyEdit(&m_window);
        m_charge = new TvykcxErpDBButtonEdit(&m_window);
        m_free = new TvykcxTextEdit(&m_window);
        for (QWidget* edit : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_menge),
                              static_cast<QWidget*>(m_charge), static_cast<QWidget*>(m_free)}) {
            layout->addWidget(edit);
        }
        m_name->SetDataSource(&m_source);
        m_name->SetDataField("Name");
        m_menge->SetDataSource(&m_source);
        // Spelled differently from the field definition on purpose of the lookup: the binding
        // ignores case, as the edit still shows the values of Menge.
        m_menge->SetDataField("MENGE");
        m_charge->SetDataSource(&m_source);
        m_charge->SetDataField("Charge");
        ASSERT_TRUE(ShowActive(m_window));
    }

    // An invalid QVariant, written as {} by the callers, stores null. An empty string is a value
    // of its own, which is how Salz and Hefe differ in Charge.
    void Add(const QString& name, const QVariant& menge, const QVariant& charge) {
        m_table.Append();
        m_table.FieldByName("Name").SetValue(name);
        m_table.FieldByName("Menge").SetValue(menge);
        m_table.FieldByName("Charge").SetValue(charge);
        m_table.Post();
    }
    // Types like a user: the old text is selected, so the first key replaces it. An empty text has
    // no keys to send, so Backspace deletes the selection instead.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(edit, text);
        }
    }
    // Moves the focus to the unbound edit, which makes the bound one write its input without
    // posting the record.
    void Leave() {
        m_free->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_free->hasFocus(); }));
    }
    // Reads the current record including its edit buffer, so a value can be seen here before it is
    // posted.
    QVariant Field(const char* name) { return m_table.FieldByName(name).Value(); }

    TvykMemTable m_table;
    TvykDataSource m_source;
    QWidget m_window;
    TvykcxDBTextEdit* m_name = nullptr;
    TvykcxDBCurrencyEdit* m_menge = nullptr;
    TvykcxErpDBButtonEdit* m_charge = nullptr;
    TvykcxTextEdit* m_free = nullptr;
};

TEST_F(DBEdits, ShowTheCurrentRecordWithNullApartFromZero) {
    struct Case {
        const char* name;
        const char* menge;
        bool mengeNull;
        const char* charge;
    };
    const Case cases[] = {
        {"Mehl", "10,50", false, "L1"},
        {"Salz", "", true, ""},
        {"Hefe", "0,00", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_name->text(), c.name);
        EXPECT_EQ(m_menge->text(), c.menge) << c.name;
        EXPECT_EQ(m_menge->Value().has_value(), !c.mengeNull) << c.name;
        EXPECT_EQ(m_charge->text(), c.charge);
        // The last pass calls Next() on the last record; the cursor stays on Hefe, which is where
        // Cancel() returns to below.
        m_table.Next();
    }
    m_table.Append();  // a new record shows its empty values
    EXPECT_EQ(m_name->text(), "");
    EXPECT_FALSE(m_menge->Value().has_value());
    m_table.Cancel();
    EXPECT_EQ(m_name->text(), "Hefe");
    // Without a dataset the edit shows nothing, rather than the last record's text.
    m_source.SetDataSet(nullptr);
    EXPECT_EQ(m_name->text(), "");
}

TEST_F(DBEdits, TypingEditsTheRecordAndAPostWritesWhatWasTyped) {
    Type(m_name, "Roggen");
    EXPECT_EQ(m_table.State(), TDataSetState::dsEdit);
    // The dot groups thousands and the comma is the decimal sign, so this is 1234.567, rounded to
    // 1234.57 when it is written.
    Type(m_menge, "1.234,567");
    // Posted without leaving the edit: the pending input is written first.
    m_table.Post();
    EXPECT_EQ(Field("Name"), "Roggen");
    EXPECT_DOUBLE_EQ(Field("Menge").toDouble(), 1234.57);  // two decimal places

    Type(m_menge, "");
    Leave();  // leaving writes into the edit buffer
    EXPECT_EQ(m_table.State(), TDataSetState::dsEdit);
    EXPECT_FALSE(Field("Menge").isValid());
    m_table.Post();
    EXPECT_FALSE(Field("Menge").isValid());  // an empty edit is null, never 0

    Type(m_menge, "0");
    m_table.Next();  // moving on posts as well
    // Next() has posted and left the record, so the cursor must go back to read the stored 0.
    m_table.Prior();
    EXPECT_EQ(Field("Menge"), QVariant(0.0));
    EXPECT_EQ(m_menge->text(), "0,00");
}

TEST_F(DBEdits, InputThatIsNoNumberStopsThePostAndStays) {
    Type(m_menge, "12x");
    // Caught by hand because the message is checked too. FAIL() leaves the test at once if the
    // post goes through.
    try {
        m_table.Post();
        FAIL() << "posted";
    } catch (const TvykDataSetError& error) {
        EXPECT_EQ(error.Message(), "\"12x\" ist keine gültige Zahl.");
    }
    // A refused post changes nothing: the record stays in edit state, the field keeps 10.5 and the
    // typed text remains for correction.
    EXPECT_EQ(m_table.State(), TDataSetState::dsEdit);
    EXPECT_EQ(m_menge->text(), "12x");
    EXPECT_DOUBLE_EQ(Field("Menge").toDouble(), 10.5);
    m_table.Cancel();  // cancelling drops the input
    EXPECT_EQ(m_menge->text(), "10,50");
    m_table.Next();
    EXPECT_EQ(m_name->text(), "Salz");
}

TEST_F(DBEdits, PendingInputSurvivesAnotherViewsPostAndNeedsAutoEdit) {
    TvykMemTable other;
    // A second view on the same data with a cursor of its own. Its post of another record
    // refreshes the first view's edits, which must not overwrite the text still being typed.
    other.AttachTo(m_table);
    other.Open();
    Type(m_name, "Dinkel");
    other.Last();
    other.Edit();
    other.FieldByName("Charge").SetValue("L9");
    other.Post();
    EXPECT_EQ(m_name->text(), "Dinkel");
    m_table.Post();
    EXPECT_EQ(Field("Name"), "Dinkel");

    // With AutoEdit off, typing cannot open the record for editing, so the dataset stays in browse
    // state.
    m_source.AutoEdit = false;
    Type(m_name, "Gerste");
    EXPECT_EQ(m_name->text(), "Dinkel");  // the record cannot be changed: typing is undone
    EXPECT_EQ(m_table.State(), TDataSetState::dsBrowse);
}

TEST_F(DBEdits, AFreedDataSourceUnbindsItsEditAndTheInputNoLongerStopsPosts) {
    auto source = std::make_unique<TvykDataSource>();
    source->SetDataSet(&m_table);
    m_name->SetDataSource(source.get());
    Type(m_name, "Roggen");
    ASSERT_EQ(m_table.State(), TDataSetState::dsEdit);
    // The edit is unbound while its input is pending and the record is in edit state. The input is
    // dropped with the binding, so the post succeeds and stores the old Mehl.
    source.reset();
    EXPECT_EQ(m_name->text(), "");
    EXPECT_NO_THROW(m_table.Post());
    EXPECT_EQ(Field("Name"), "Mehl");
}

TEST_F(DBEdits, CtrlYClearsTheFieldOfAnEditableRecordOnly) {
    m_name->setFocus();
    // The shortcut opens the record for editing by itself; no typing has to come first.
    QTest::keyClick(m_name, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(m_table.State(), TDataSetState::dsEdit);
    EXPECT_EQ(Field("Name"), QVariant(QString()));  // text fields become empty, not null
    EXPECT_TRUE(Field("Name").isValid());
    m_menge->setFocus();
    QTest::keyClick(m_menge, Qt::Key_Y, Qt::ControlModifier);
    // A number has no empty value, so clearing gives null here, where the text field gets an empty
    // string.
    EXPECT_FALSE(Field("Menge").isValid());
    EXPECT_EQ(m_menge->text(), "");
    m_charge->setFocus();
    QTest::keyClick(m_charge, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Field("Charge"), QVariant(QString()));
    m_table.Cancel();

    // Two separate locks, a read-only edit and a data source without AutoEdit. Either one has to
    // keep the shortcut from opening the record, so the state is still browse after both.
    m_menge->setReadOnly(true);
    m_menge->setFocus();
    QTest::keyClick(m_menge, Qt::Key_Y, Qt::ControlModifier);
    m_source.AutoEdit = false;
    m_name->setFocus();
    QTest::keyClick(m_name, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(m_table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(m_name->text(), "Mehl");
    EXPECT_EQ(m_menge->text(), "10,50");
}

TEST_F(DBEdits, ValidationSeesTheTypedValueAndTheInfoBoxTheBinding) {
    // No typed value is negative, so -1 would show that the handler never ran.
    double seen = -1.0;
    m_menge->OnValidate = [&](QVariant&, QString&, bool&) { seen = m_menge->vykValidateValue(); };
    QString seenText;
    m_charge->OnValidate = [&](QVariant&, QString&, bool&) {
        seenText = m_charge->vykValidateText();
    };
    // Typing into the second edit takes the focus from the first and validates it; Leave() then
    // validates the second.
    Type(m_menge, "1.234,5");
    Type(m_charge, "L7");
    Leave();
    EXPECT_DOUBLE_EQ(seen, 1234.5);
    EXPECT_EQ(seenText, "L7");
    EXPECT_DOUBLE_EQ(m_menge->vykValidateValue(), 1234.5);
    EXPECT_EQ(Field("Charge"), "L7");
    // The box gives the field name as it was set on the edit, in capitals, not as the table
    // defines it.
    EXPECT_TRUE(TvykCustomVorLabelEditProperties::InfoBoxText(*m_menge).endsWith(
        "\r\n\r\nDataSource:\r\ndsoArtikel\r\n\r\nDataField:\r\nMENGE"));
}

}  // namespace
