/*
 * Binds the text edit to a field: an entry must pass the edit's own check before the link's
 * UpdateData sees it, and either can reject it.
 */
#include "controls/TextEdit.h"

TvykcxDBTextEdit::TvykcxDBTextEdit(QWidget* AParent)
    : TvykcxTextEdit(AParent), TvykFieldBound(TvykFieldDataLink::ForText(*this)) {}

bool TvykcxDBTextEdit::AcceptDisplayValue(const QVariant& ADisplayValue, QString& AErrorText) {
    return TvykcxTextEdit::AcceptDisplayValue(ADisplayValue, AErrorText) &&
           m_link.UpdateData(AErrorText);
}

void TvykcxDBTextEdit::ClearValue() {
    ClearField(!text().isEmpty(), QString());
}
