/*
 * Drives the label designer and the label output through their real widgets, with simulated mouse
 * and key input, and checks the resulting templates and messages. Widgets are found by object
 * name, so renaming one in the designer breaks these tests. The fixture shows a designer with an
 * empty template; other tests build their own designer or go through the design, preview and print
 * calls. Design and preview block in a modal window, so the test must arm OnNextModal before the
 * call to have something act on that window.
 */
#include "platform/report/widgets/LabelCanvas.h"
#include "platform/report/widgets/LabelDesigner.h"
#include "platform/report/widgets/LabelWindowsOutput.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Gives three fields in the order Kopf.pak_nr, Kopf.artbez, User.mu_name; tests rely on this count
// and order. The ß in the article name also makes it unusable as an EAN-13 barcode, which takes
// digits only.
TvykLabelData SampleData() {
    TvykLabelData data;
    data.AddPipeline(QStringLiteral("Kopf"),
                     {{QStringLiteral("pak_nr"), QStringLiteral("1F2020")},
                      {QStringLiteral("artbez"), QStringLiteral("Weißwurst")}});
    data.AddPipeline(QStringLiteral("User"), {{QStringLiteral("mu_name"), QStringLiteral("Demo")}});
    return data;
}

class LabelDesignerTest : public testing::Test {
protected:
    void SetUp() override {
        m_designer = std::make_unique<TvykLabelDesigner>(TvykLabelTemplate(), SampleData());
        m_designer->show();
        // Mouse events and canvas coordinates need a window that is really on screen, so the tests
        // wait for it here.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_designer.get()));
    }
    template <typename T>
    T* Child(const char* name) {
        T* child = m_designer->findChild<T*>(QString::fromLatin1(name));
        // EXPECT is used because ASSERT works only in functions returning void. The message names
        // the widget that was not found.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void Click(const char* button) {
        QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton);
    }

    std::unique_ptr<TvykLabelDesigner> m_designer;
};

TEST_F(LabelDesignerTest, AddedTextBoundToAFieldIsInTheSavedTemplate) {
    auto* fields = Child<QListWidget>("lstFields");
    ASSERT_EQ(fields->count(), 3);
    EXPECT_EQ(fields->item(1)->text(), QStringLiteral("Kopf.artbez"));

    Click("btnAddText");
    auto* text = Child<QLineEdit>("edtText");
    // Typing adds to what is there, so any initial text is removed first to get a predictable
    // result.
    text->clear();
    QTest::keyClicks(text, QStringLiteral("Artikel: "));
    // Row 1 is Kopf.artbez. The field is inserted as a placeholder in braces behind the typed
    // text, where the cursor was left.
    fields->setCurrentRow(1);
    Click("btnInsertField");
    EXPECT_EQ(text->text(), QStringLiteral("Artikel: {Kopf.artbez}"));
    EXPECT_FALSE(m_designer->WasSaved());

    Click("btnSave");
    ASSERT_TRUE(m_designer->WasSaved());
    const TvykLabelTemplate saved = m_designer->SavedTemplate();
    ASSERT_EQ(saved.Elements.size(), 1);
    EXPECT_EQ(saved.Elements[0].Kind, TvykLabelElementKind::Text);
    EXPECT_EQ(saved.Elements[0].Text, QStringLiteral("Artikel: {Kopf.artbez}"));
    // The saved layout also has to survive being written to JSON and read back without a
    // difference.
    TvykLabelTemplate stored;
    ASSERT_TRUE(TvykLabelTemplate::FromJson(saved.ToJson(), stored).Success);
    EXPECT_EQ(stored, saved);

    // Edits after the save are not part of the saved layout.
    Click("btnDelete");
    EXPECT_TRUE(m_designer->Template().Elements.isEmpty());
    EXPECT_EQ(m_designer->SavedTemplate().Elements.size(), 1);
}

TEST_F(LabelDesignerTest, DraggingMovesAndResizesTheSelectedElement) {
    Click("btnAddBox");
    TvykLabelCanvas* canvas = m_designer->Canvas();
    const QRectF before = m_designer->Template().Elements[0].RectMm;  // 2, 2, 20 x 10 mm
    const double zoom = canvas->Zoom();

    // Zoom converts millimetres to pixels, so the drag of 10 * zoom pixels stands for 10 mm. The
    // cast drops a fraction of a pixel: at a zoom of 3.7, 5 mm become 18 pixels or 4.86 mm, hence
    // the tolerance of 0.5.
    const QPoint inside = canvas->ToWidget(before.center()).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, inside);
    QTest::mouseMove(canvas, inside + QPoint(int(10 * zoom), int(5 * zoom)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, inside + QPoint(int(10 * zoom), int(5 * zoom)));
    QRectF moved = m_designer->Template().Elements[0].RectMm;
    EXPECT_NEAR(moved.x(), before.x() + 10, 0.5);
    EXPECT_NEAR(moved.y(), before.y() + 5, 0.5);
    EXPECT_NEAR(moved.width(), before.width(), 0.01);
    // The number field must follow a drag on the canvas, not just the other way round.
    EXPECT_NEAR(Child<QDoubleSpinBox>("edtX")->value(), moved.x(), 0.1);

    // The box now lies at about 12, 7, so its corner is near 32, 17. Pressing there must resize:
    // the size grows to about 24 x 12 mm while the left edge stays.
    const QPoint corner = canvas->ToWidget(moved.bottomRight()).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
    QTest::mouseMove(canvas, corner + QPoint(int(4 * zoom), int(2 * zoom)));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, corner + QPoint(int(4 * zoom), int(2 * zoom)));
    const QRectF resized = m_designer->Template().Elements[0].RectMm;
    EXPECT_NEAR(resized.width(), before.width() + 4, 0.5);
    EXPECT_NEAR(resized.height(), before.height() + 2, 0.5);
    EXPECT_NEAR(resized.x(), moved.x(), 0.01);

    // A click on empty label area clears the selection.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->ToWidget(QPointF(90, 55)).toPoint());
    EXPECT_EQ(canvas->Selected(), -1);
}

TEST(LabelDesignerEditTest, EditingABarcodeKeepsASymbologyNamedInAnotherCase) {
    TvykLabelTemplate label;
    TvykLabelElement barcode;
    barcode.Kind = TvykLabelElementKind::Barcode;
    barcode.RectMm = QRectF(2, 2, 30, 30);
    barcode.Symbology = QStringLiteral("QRCode");
    label.Elements = {barcode};
    TvykLabelDesigner designer(label, SampleData());
    designer.Canvas()->SetSelected(0);
    designer.findChild<QLineEdit*>(QStringLiteral("edtText"))->setText(QStringLiteral("Los 7"));
    const TvykLabelElement edited = designer.Template().Elements.at(0);
    EXPECT_EQ(edited.Text, QStringLiteral("Los 7"));
    // Either spelling is accepted, but editing the text must not replace the symbology with a
    // different one.
    EXPECT_EQ(edited.Symbology.compare(QStringLiteral("qrcode"), Qt::CaseInsensitive), 0)
        << edited.Symbology.toStdString();
}

TEST(LabelDesignerEditTest, EveryNumberIsShownTheGermanWayWhateverTheProcessLocale) {
    const QLocale process;
    // Widgets take the default locale when they are created, so it is changed before the designer
    // is built. With the C locale a number would show a point unless the designer sets its own.
    QLocale::setDefault(QLocale::c());
    TvykLabelTemplate label;
    label.Elements = {TvykLabelElement()};
    TvykLabelDesigner designer(label, SampleData());
    designer.Canvas()->SetSelected(0);
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // would pass the C locale on to later tests.
    QLocale::setDefault(process);
    const QList<QDoubleSpinBox*> boxes = designer.findChildren<QDoubleSpinBox*>();
    // Without this check the loop would pass when no number field was found.
    ASSERT_FALSE(boxes.isEmpty());
    for (const QDoubleSpinBox* box : boxes) {
        EXPECT_TRUE(box->text().contains(QLatin1Char(',')))
            << box->objectName().toStdString() << ": " << box->text().toStdString();
    }
}

// Runs action on the modal window that opens next, once it is shown.
void OnNextModal(std::function<void(QWidget*)> action) {
    // The blocking call runs its own event loop, in which this timer fires. Arm it once per modal
    // call: a timer that found no window keeps polling and would act on a later one.
    auto* poll = new QTimer(qApp);  // owned by the application, gone once the action ran
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            // Stopped before the action, which may process events itself and would otherwise be
            // started again. The timer is still emitting its signal here, so it is deleted later
            // and not at once.
            poll->stop();
            poll->deleteLater();
            action(modal);
        }
    });
    poll->start();
}

TEST(LabelWindowsOutputTest, DesignOpensTheModalDesignerAndReturnsTheSavedLayout) {
    TvykLabelJob job;
    job.Title = QStringLiteral("DORMAK_KONTROLL_ETIKETT");
    job.Data = SampleData();
    // Saving does not end the call; the designer returns to the caller only when its window is
    // closed.
    OnNextModal([](QWidget* designer) {
        QTest::mouseClick(designer->findChild<QPushButton*>(QStringLiteral("btnAddBarcode")),
                          Qt::LeftButton);
        QTest::mouseClick(designer->findChild<QPushButton*>(QStringLiteral("btnSave")),
                          Qt::LeftButton);
        QTest::mouseClick(designer->findChild<QPushButton*>(QStringLiteral("btnClose")),
                          Qt::LeftButton);
    });
    const TvykLabelDesignResult result = TvykLabelWindowsOutput().Design(job);
    EXPECT_TRUE(result.Result.Success);
    ASSERT_TRUE(result.Saved);
    ASSERT_EQ(result.Template.Elements.size(), 1);
    EXPECT_EQ(result.Template.Elements[0].Kind, TvykLabelElementKind::Barcode);

    // Closing without a save is no error, but gives no saved layout either.
    OnNextModal([](QWidget* designer) { designer->close(); });
    EXPECT_FALSE(TvykLabelWindowsOutput().Design(job).Saved);
}

TEST(LabelWindowsOutputTest, PreviewDrawsTheLabelAndReportsAnIncompleteOne) {
    TvykLabelJob job;
    job.Title = QStringLiteral("DORMAK_KONTROLL_ETIKETT");
    job.Data = SampleData();
    TvykLabelElement barcode;
    barcode.Kind = TvykLabelElementKind::Barcode;
    barcode.RectMm = QRectF(2, 2, 60, 20);
    barcode.Text = QStringLiteral("{Kopf.pak_nr}");
    job.Template.Elements = {barcode};
    // Serves a single window, so it is armed again for the second preview below.
    OnNextModal([](QWidget* preview) { preview->close(); });
    EXPECT_TRUE(TvykLabelWindowsOutput().Preview(job).Success);

    // EAN-13 cannot encode the article name, so this label is incomplete. The message must contain
    // the resolved text, not the placeholder, so that the user sees which value was unsuitable.
    job.Template.Elements[0].Symbology = QStringLiteral("ean13");
    job.Template.Elements[0].Text = QStringLiteral("{Kopf.artbez}");
    OnNextModal([](QWidget* preview) { preview->close(); });
    const TvykReportResult result = TvykLabelWindowsOutput().Preview(job);
    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.Info.contains(QStringLiteral("Weißwurst"))) << result.Info.toStdString();
}

TEST(LabelWindowsOutputTest, IncompleteLabelIsRefusedBeforeAnyPrintJob) {
    TvykLabelJob job;
    job.Data = SampleData();
    TvykLabelElement barcode;
    barcode.Kind = TvykLabelElementKind::Barcode;
    barcode.RectMm = QRectF(2, 2, 60, 20);
    barcode.Symbology = QStringLiteral("ean13");
    barcode.Text = QStringLiteral("{Kopf.artbez}");
    job.Template.Elements = {barcode};
    const TvykReportResult result = TvykLabelWindowsOutput().Print(job);
    // The complaint must be about the barcode even on a machine without a default printer, so the
    // label has to be checked before the printer is looked up. With a printer present, this also
    // keeps the test from using paper.
    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.Info.startsWith(QStringLiteral("Barcode \"Weißwurst\" kann nicht erzeugt")))
        << result.Info.toStdString();
}

TEST(LabelWindowsOutputTest, PrintWithoutADefaultPrinterIsReportedNotSilent) {
    // With a default printer the call below would send a real label to it.
    if (!QPrinterInfo::defaultPrinter().isNull()) {
        GTEST_SKIP() << "this machine has a default printer";
    }
    // The template is left empty, so there is no barcode to complain about and the missing printer
    // is what gets reported, together with the job title.
    TvykLabelJob job;
    job.Title = QStringLiteral("DORMAK_WIEGE_ETIKETT");
    const TvykReportResult result = TvykLabelWindowsOutput().Print(job);
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Info, QStringLiteral("Kein Standarddrucker eingerichtet: Etikett "
                                          "\"DORMAK_WIEGE_ETIKETT\" nicht gedruckt"));
}

}  // namespace
