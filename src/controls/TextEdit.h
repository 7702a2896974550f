#pragma once

#include "controls/CustomEdit.h"

// Free text edit with caption, Enter as Tab, Ctrl+Y and the edit styles.
class TvykcxTextEdit : public TvykCustomEdit {
    Q_OBJECT

public:
    explicit TvykcxTextEdit(QWidget* AParent = nullptr)
        : TvykCustomEdit(std::make_unique<TvykTextEditProperties>(), AParent) {}
};
