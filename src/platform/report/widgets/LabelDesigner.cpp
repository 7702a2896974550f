/*
 * Builds the dialog in which a label template is edited, on a working copy that the canvas and the
 * property editors share. The canvas changes the copy by mouse and signals it, upon which
 * LoadProperties fills the editors; an edit there runs StoreProperties, which writes the selected
 * element back and repaints. The flag m_loading breaks the circle between the two. Adding and
 * deleting change the element list first and then the canvas selection, whose signal brings the
 * editors up to date. Save copies the working state into the saved one.
 */
#include "platform/report/widgets/LabelDesigner.h"

#include "platform/report/BarcodeSymbol.h"
#include "platform/report/widgets/LabelCanvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Upper limit for page size, element size and position; its negative is the lower limit for
// positions.
constexpr double kMaxMm = 1000.0;

// Numbers are shown and typed the German way, whatever the process locale.
QDoubleSpinBox* NumberBox(const QString& name, double minimum, double maximum, int decimals,
                          const QString& suffix) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    box->setLocale(QLocale(QLocale::German, QLocale::Germany));
    return box;
}

QDoubleSpinBox* MillimetreBox(const QString& name, double minimum = 0.0) {
    return NumberBox(name, minimum, kMaxMm, 1, QStringLiteral(" mm"));
}

QPushButton* Button(const QString& caption, const QString& name) {
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    return button;
}

// Gives a new element a visible start size near the top left corner. Text and barcode also get
// sample content, so that there is something to draw or encode at once. The line has height 0, so
// it starts out horizontal.
TvykLabelElement NewElement(TvykLabelElementKind kind) {
    TvykLabelElement element;
    element.Kind = kind;
    switch (kind) {
        case TvykLabelElementKind::Text:
            element.RectMm = QRectF(2, 2, 40, 6);
            element.Text = QStringLiteral("Text");
            break;
        case TvykLabelElementKind::Barcode:
            element.RectMm = QRectF(2, 2, 60, 15);
            element.Text = QStringLiteral("123456");
            break;
        case TvykLabelElementKind::Line:
            element.RectMm = QRectF(2, 2, 40, 0);
            break;
        case TvykLabelElementKind::Box:
        case TvykLabelElementKind::Image:
            element.RectMm = QRectF(2, 2, 20, 10);
            break;
    }
    return element;
}

}  // namespace

// Both templates start as copies of the given one, so SavedTemplate returns the unchanged layout
// as long as Save has not run.
TvykLabelDesigner::TvykLabelDesigner(const TvykLabelTemplate& label,
                                     const TvykLabelData& sampleData, QWidget* parent)
    : QDialog(parent), m_label(label), m_savedLabel(label), m_data(sampleData) {
    setObjectName(QStringLiteral("LabelDesigner"));
    setWindowTitle(QStringLiteral("Etikett gestalten"));
    // The canvas keeps these pointers and so works on the dialog's own copies, not on the caller's
    // template or data.
    m_canvas = new TvykLabelCanvas(&m_label, &m_data);
    m_canvas->setObjectName(QStringLiteral("LabelCanvas"));
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_canvas);
    scroll->setWidgetResizable(false);
    // The scroll area leaves the size of its widget alone here, so the canvas is sized by hand,
    // now and again in PageSizeChanged.
    m_canvas->resize(m_canvas->sizeHint());

    auto* save = Button(QStringLiteral("Speichern"), QStringLiteral("btnSave"));
    auto* close = Button(QStringLiteral("Schließen"), QStringLiteral("btnClose"));
    connect(save, &QPushButton::clicked, this, &TvykLabelDesigner::Save);
    // Closing just ends the dialog. Whether a layout was kept is told by WasSaved, not by the
    // dialog's result code.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(save);
    bottom->addWidget(close);

    auto* centre = new QHBoxLayout;
    centre->addWidget(scroll, 1);
    centre->addWidget(MakeProperties());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeToolBar());
    layout->addLayout(centre, 1);
    layout->addLayout(bottom);

    connect(m_canvas, &TvykLabelCanvas::SelectionChanged, this, &TvykLabelDesigner::LoadProperties);
    connect(m_canvas, &TvykLabelCanvas::ElementChanged, this, &TvykLabelDesigner::LoadProperties);
    // Has to come after MakeToolBar and MakeProperties, because it uses the delete button of the
    // one and the editors of the other. Nothing is selected yet, so this first call disables them.
    LoadProperties();
    resize(1000, 600);
}

QWidget* TvykLabelDesigner::MakeToolBar() {
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* caption;
        const char* name;
        TvykLabelElementKind kind;
    } kinds[] = {{"Text", "btnAddText", TvykLabelElementKind::Text},
                 {"Barcode", "btnAddBarcode", TvykLabelElementKind::Barcode},
                 {"Linie", "btnAddLine", TvykLabelElementKind::Line},
                 {"Rahmen", "btnAddBox", TvykLabelElementKind::Box}};
    for (const auto& entry : kinds) {
        auto* button = Button(QString::fromUtf8(entry.caption), QString::fromLatin1(entry.name));
        // The lambda holds its own copy of the kind, as the table and the loop variable are gone
        // by the time of a click.
        const TvykLabelElementKind kind = entry.kind;
        connect(button, &QPushButton::clicked, this, [this, kind] { AddElement(kind); });
        layout->addWidget(button);
    }
    // An image needs a file before it can become an element, so it has its own handler and no
    // entry in the table above.
    auto* image = Button(QStringLiteral("Bild …"), QStringLiteral("btnAddImage"));
    connect(image, &QPushButton::clicked, this, &TvykLabelDesigner::AddImageFromFile);
    layout->addWidget(image);
    m_delete = Button(QStringLiteral("Löschen"), QStringLiteral("btnDelete"));
    connect(m_delete, &QPushButton::clicked, this, &TvykLabelDesigner::DeleteSelected);
    layout->addWidget(m_delete);
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("Etikett:")));
    m_pageWidth = MillimetreBox(QStringLiteral("edtPageWidth"), 1.0);
    m_pageHeight = MillimetreBox(QStringLiteral("edtPageHeight"), 1.0);
    // Both values are set before either box is connected. Otherwise setting the width of a 100 x
    // 50 mm label would run PageSizeChanged while the height box still stood at its minimum, and
    // the template's height would become 1 mm.
    m_pageWidth->setValue(m_label.PageSizeMm.width());
    m_pageHeight->setValue(m_label.PageSizeMm.height());
    connect(m_pageWidth, &QDoubleSpinBox::valueChanged, this, &TvykLabelDesigner::PageSizeChanged);
    connect(m_pageHeight, &QDoubleSpinBox::valueChanged, this, &TvykLabelDesigner::PageSizeChanged);
    layout->addWidget(m_pageWidth);
    layout->addWidget(new QLabel(QStringLiteral("×")));
    layout->addWidget(m_pageHeight);
    return bar;
}

QWidget* TvykLabelDesigner::MakeProperties() {
    auto* panel = new QWidget;
    panel->setMinimumWidth(300);
    auto* form = new QFormLayout;
    // Positions may be negative, so that an element can hang over the left or top edge. With a
    // minimum of 0, one dragged to -3 mm would show as 0, and the next edit would move it there.
    m_x = MillimetreBox(QStringLiteral("edtX"), -kMaxMm);
    m_y = MillimetreBox(QStringLiteral("edtY"), -kMaxMm);
    m_width = MillimetreBox(QStringLiteral("edtWidth"));
    m_height = MillimetreBox(QStringLiteral("edtHeight"));
    m_text = new QLineEdit;
    m_text->setObjectName(QStringLiteral("edtText"));
    m_fontFamily = new QLineEdit;
    m_fontFamily->setObjectName(QStringLiteral("edtFontFamily"));
    m_fontSize = NumberBox(QStringLiteral("edtFontSize"), 1, 200, 2, QStringLiteral(" pt"));
    m_bold = new QCheckBox(QStringLiteral("Fett"));
    m_bold->setObjectName(QStringLiteral("chkBold"));
    m_align = new QComboBox;
    m_align->setObjectName(QStringLiteral("cmbAlign"));
    // The position in this list is cast to and from TvykLabelAlign, so the entries have to keep
    // the order of the enum's values.
    m_align->addItems({QStringLiteral("Links"), QStringLiteral("Mitte"), QStringLiteral("Rechts")});
    m_symbology = new QComboBox;
    m_symbology->setObjectName(QStringLiteral("cmbSymbology"));
    m_symbology->addItems(TvykBarcodeSymbol::SymbologyNames());
    m_showText = new QCheckBox(QStringLiteral("Klartext"));
    m_showText->setObjectName(QStringLiteral("chkShowText"));
    m_lineWidth = MillimetreBox(QStringLiteral("edtLineWidth"));
    // Strokes are thin enough to need the second decimal: with one, 0.12 mm would turn into 0.1
    // mm.
    m_lineWidth->setDecimals(2);
    form->addRow(QStringLiteral("X"), m_x);
    form->addRow(QStringLiteral("Y"), m_y);
    form->addRow(QStringLiteral("Breite"), m_width);
    form->addRow(QStringLiteral("Höhe"), m_height);
    form->addRow(QStringLiteral("Text / Daten"), m_text);
    form->addRow(QStringLiteral("Schrift"), m_fontFamily);
    form->addRow(QStringLiteral("Schriftgröße"), m_fontSize);
    form->addRow(QString(), m_bold);
    form->addRow(QStringLiteral("Ausrichtung"), m_align);
    form->addRow(QStringLiteral("Barcode-Art"), m_symbology);
    form->addRow(QString(), m_showText);
    form->addRow(QStringLiteral("Linienstärke"), m_lineWidth);

    // These signals fire for changes made by the program as well as by the user. StoreProperties
    // therefore has to tell them apart by m_loading. A new editor needs its connection here and a
    // line in both LoadProperties and StoreProperties.
    for (QDoubleSpinBox* box : {m_x, m_y, m_width, m_height, m_fontSize, m_lineWidth}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, &TvykLabelDesigner::StoreProperties);
    }
    connect(m_text, &QLineEdit::textChanged, this, &TvykLabelDesigner::StoreProperties);
    connect(m_fontFamily, &QLineEdit::textChanged, this, &TvykLabelDesigner::StoreProperties);
    connect(m_bold, &QCheckBox::toggled, this, &TvykLabelDesigner::StoreProperties);
    connect(m_showText, &QCheckBox::toggled, this, &TvykLabelDesigner::StoreProperties);
    connect(m_align, &QComboBox::currentIndexChanged, this, &TvykLabelDesigner::StoreProperties);
    connect(m_symbology, &QComboBox::currentIndexChanged, this,
            &TvykLabelDesigner::StoreProperties);

    m_fields = new QListWidget;
    m_fields->setObjectName(QStringLiteral("lstFields"));
    m_fields->addItems(m_data.FieldPaths());
    m_insertField = Button(QStringLiteral("Feld einfügen"), QStringLiteral("btnInsertField"));
    connect(m_insertField, &QPushButton::clicked, this, [this] {
        // There is no current item until the user has chosen a field.
        if (m_fields->currentItem() != nullptr) {
            InsertField(m_fields->currentItem()->text());
        }
    });
    connect(m_fields, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { InsertField(item->text()); });

    auto* layout = new QVBoxLayout(panel);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Datenfelder")));
    layout->addWidget(m_fields, 1);
    layout->addWidget(m_insertField);
    return panel;
}

// Shows the selected element in the editors and enables those that fit its kind. Without a
// selection the editors show the values of a default element and are disabled.
void TvykLabelDesigner::LoadProperties() {
    // Setting one editor would otherwise run StoreProperties while the rest still hold the
    // previous element. After a change from an element at y = 7 to one at y = 20, loading X first
    // would store 7 as the new element's Y.
    m_loading = true;
    const int index = m_canvas->Selected();
    const bool any = index >= 0;
    const TvykLabelElement element = any ? m_label.Elements.at(index) : TvykLabelElement();
    const bool text = any && element.Kind == TvykLabelElementKind::Text;
    const bool barcode = any && element.Kind == TvykLabelElementKind::Barcode;
    const bool stroke = any && (element.Kind == TvykLabelElementKind::Line ||
                                element.Kind == TvykLabelElementKind::Box);
    m_x->setValue(element.RectMm.x());
    m_y->setValue(element.RectMm.y());
    m_width->setValue(element.RectMm.width());
    m_height->setValue(element.RectMm.height());
    // QLineEdit::setText moves the cursor to the end. Skipping it for equal text keeps the cursor
    // where InsertField is to put the next placeholder, for example after the element was dragged.
    if (m_text->text() != element.Text) {
        m_text->setText(element.Text);
    }
    m_fontFamily->setText(element.FontFamily);
    m_fontSize->setValue(element.FontSizePt);
    m_bold->setChecked(element.Bold);
    m_align->setCurrentIndex(static_cast<int>(element.Align));
    // Templates name symbologies in any case; an exact match would show the first
    // entry, and the next edit of the element would store that one.
    m_symbology->setCurrentIndex(
        std::max(0, m_symbology->findText(element.Symbology, Qt::MatchFixedString)));
    m_showText->setChecked(element.ShowText);
    m_lineWidth->setValue(element.LineWidthMm);
    for (QWidget* editor : {static_cast<QWidget*>(m_x), static_cast<QWidget*>(m_y),
                            static_cast<QWidget*>(m_width), static_cast<QWidget*>(m_height)}) {
        editor->setEnabled(any);
    }
    m_text->setEnabled(text || barcode);
    m_fontFamily->setEnabled(text);
    m_fontSize->setEnabled(text);
    m_bold->setEnabled(text);
    m_align->setEnabled(text);
    m_symbology->setEnabled(barcode);
    m_showText->setEnabled(barcode);
    m_lineWidth->setEnabled(stroke);
    m_insertField->setEnabled(text || barcode);
    m_delete->setEnabled(any);
    m_loading = false;
}

// Writes the editors back as a whole, including disabled ones, which still hold what
// LoadProperties put there. Kind and Png have no editor and stay untouched. The canvas is only
// repainted and sends no ElementChanged, so the editors are not reloaded while the user types.
void TvykLabelDesigner::StoreProperties() {
    const int index = m_canvas->Selected();
    if (m_loading || index < 0) {
        return;
    }
    TvykLabelElement& element = m_label.Elements[index];
    element.RectMm = QRectF(m_x->value(), m_y->value(), m_width->value(), m_height->value());
    element.Text = m_text->text();
    element.FontFamily = m_fontFamily->text();
    element.FontSizePt = m_fontSize->value();
    element.Bold = m_bold->isChecked();
    element.Align = static_cast<TvykLabelAlign>(m_align->currentIndex());
    element.Symbology = m_symbology->currentText();
    element.ShowText = m_showText->isChecked();
    element.LineWidthMm = m_lineWidth->value();
    m_canvas->update();
}

void TvykLabelDesigner::PageSizeChanged() {
    // The new size has to be in the template first, because sizeHint computes the canvas size from
    // it. Elements keep their positions, even if they now lie outside the page.
    m_label.PageSizeMm = QSizeF(m_pageWidth->value(), m_pageHeight->value());
    m_canvas->resize(m_canvas->sizeHint());
    m_canvas->update();
}

void TvykLabelDesigner::AddElement(TvykLabelElementKind kind) {
    AppendAndSelect(NewElement(kind));
}

void TvykLabelDesigner::AppendAndSelect(const TvykLabelElement& element) {
    m_label.Elements.append(element);
    // A new index always changes the selection, whose signal loads the properties.
    m_canvas->SetSelected(static_cast<int>(m_label.Elements.size()) - 1);
}

void TvykLabelDesigner::AddImageFromFile() {
    const QString fileName = QFileDialog::getOpenFileName(
        this, QStringLiteral("Bild wählen"), QString(), QStringLiteral("PNG-Bilder (*.png)"));
    if (fileName.isEmpty()) {
        return;
    }
    // The image is decoded just as a check; the template gets the file's bytes as read. A file
    // that cannot be opened leaves png empty and ends in the same message as one that cannot be
    // decoded.
    QFile file(fileName);
    QImage check;
    QByteArray png;
    if (file.open(QIODevice::ReadOnly)) {
        png = file.readAll();
    }
    if (png.isEmpty() || !check.loadFromData(png, "PNG")) {
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("Die Datei %1 ist kein lesbares PNG-Bild.").arg(fileName));
        return;
    }
    TvykLabelElement element = NewElement(TvykLabelElementKind::Image);
    element.Png = png;
    AppendAndSelect(element);
}

void TvykLabelDesigner::InsertField(const QString& fieldPath) {
    const int index = m_canvas->Selected();
    if (index < 0) {
        return;
    }
    // The field list stays enabled for every kind, so a double click can arrive here while a line,
    // box or image is selected. Those take no text.
    const TvykLabelElementKind kind = m_label.Elements.at(index).Kind;
    if (kind != TvykLabelElementKind::Text && kind != TvykLabelElementKind::Barcode) {
        return;
    }
    // Inserting replaces any marked text in the editor and fires textChanged. StoreProperties then
    // writes the result into the element, so nothing is stored here.
    m_text->insert(TvykLabelFieldText::Placeholder(fieldPath));
}

void TvykLabelDesigner::DeleteSelected() {
    const int index = m_canvas->Selected();
    if (index < 0) {
        return;
    }
    // Later elements move down by one: after removing index 1 of three, the former index 2 is
    // found at 1. Keeping the old selection would silently point at that neighbour or past the
    // end, so it is cleared next.
    m_label.Elements.removeAt(index);
    m_canvas->SetSelected(-1);  // signals the change, which loads the properties
}

// Can run several times while the dialog stays open. The saved layout is a copy, so edits made
// after it do not count until the next call.
void TvykLabelDesigner::Save() {
    m_savedLabel = m_label;
    m_saved = true;
    emit Saved(m_savedLabel);
}
