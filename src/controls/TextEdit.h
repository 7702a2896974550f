#pragma once

#include "controls/CustomEdit.h"
#include "controls/FieldDataLink.h"

// Free text edit with caption, Enter as Tab, Ctrl+Y and the edit styles.
class TvykcxTextEdit : public TvykCustomEdit {
    Q_OBJECT

public:
    explicit TvykcxTextEdit(QWidget* AParent = nullptr)
        : TvykCustomEdit(std::make_unique<TvykTextEditProperties>(), AParent) {}
};

// The text edit bound to a field of a data source's table. Values that are not
// text are shown and read in the table's own form ("." numbers, ISO dates).
class TvykcxDBTextEdit : public TvykcxTextEdit, public TvykFieldBound {
    Q_OBJECT
    Q_PROPERTY(QObject* DataSource READ DataSourceObject)
    Q_PROPERTY(QString DataField READ DataField)

public:
    explicit TvykcxDBTextEdit(QWidget* AParent = nullptr);

protected:
    bool AcceptDisplayValue(const QVariant& ADisplayValue, QString& AErrorText) override;
    // Ctrl+Y empties the field (when the record may be changed).
    void ClearValue() override;
};
