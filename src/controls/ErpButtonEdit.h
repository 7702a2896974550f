#pragma once

#include "controls/CustomEdit.h"

// ERP button edit as the configuration window uses it: no function buttons, so a
// text edit with caption, Enter as Tab and Ctrl+Y.
class TvykcxErpButtonEdit : public TvykCustomEdit {
    Q_OBJECT

public:
    explicit TvykcxErpButtonEdit(QWidget* AParent = nullptr)
        : TvykCustomEdit(std::make_unique<TzerIraButtonEditProperties>(), AParent) {}

    TzerIraButtonEditProperties& vykProperties() {
        return static_cast<TzerIraButtonEditProperties&>(TvykCustomEdit::vykProperties());
    }
};
