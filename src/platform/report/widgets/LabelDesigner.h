#pragma once

#include "platform/report/LabelData.h"
#include "platform/report/LabelTemplate.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TvykLabelCanvas;

// The label designer: edits a template's elements on a canvas of label size
// (add, move, resize, delete, properties, a pipeline field picked from a list),
// drawn live with sample data. "Speichern" keeps the layout as the saved one;
// closing without saving leaves the stored template as it was.
class TvykLabelDesigner : public QDialog {
    Q_OBJECT

public:
    TvykLabelDesigner(const TvykLabelTemplate& label, const TvykLabelData& sampleData,
                      QWidget* parent = nullptr);

    // The layout being edited.
    const TvykLabelTemplate& Template() const { return m_label; }
    bool WasSaved() const { return m_saved; }
    // The layout at the last "Speichern".
    const TvykLabelTemplate& SavedTemplate() const { return m_savedLabel; }

    TvykLabelCanvas* Canvas() const { return m_canvas; }
    // Adds an element of that kind in the label's top left area and selects it.
    void AddElement(TvykLabelElementKind kind);
    // Puts the placeholder of the field path into the selected text or barcode
    // element, at the cursor of its text editor.
    void InsertField(const QString& fieldPath);
    void DeleteSelected();
    void Save();

signals:
    void Saved(const TvykLabelTemplate& label);

private:
    QWidget* MakeToolBar();
    QWidget* MakeProperties();
    void LoadProperties();
    void StoreProperties();
    void AddImageFromFile();
    void AppendAndSelect(const TvykLabelElement& element);
    void PageSizeChanged();

    TvykLabelTemplate m_label;
    TvykLabelTemplate m_savedLabel;
    TvykLabelData m_data;
    bool m_saved = false;
    bool m_loading = false;

    TvykLabelCanvas* m_canvas = nullptr;
    QDoubleSpinBox* m_pageWidth = nullptr;
    QDoubleSpinBox* m_pageHeight = nullptr;
    QDoubleSpinBox* m_x = nullptr;
    QDoubleSpinBox* m_y = nullptr;
    QDoubleSpinBox* m_width = nullptr;
    QDoubleSpinBox* m_height = nullptr;
    QLineEdit* m_text = nullptr;
    QLineEdit* m_fontFamily = nullptr;
    QDoubleSpinBox* m_fontSize = nullptr;
    QCheckBox* m_bold = nullptr;
    QComboBox* m_align = nullptr;
    QComboBox* m_symbology = nullptr;
    QCheckBox* m_showText = nullptr;
    QDoubleSpinBox* m_lineWidth = nullptr;
    QListWidget* m_fields = nullptr;
    QPushButton* m_insertField = nullptr;
    QPushButton* m_delete = nullptr;
};
