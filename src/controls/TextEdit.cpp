#include "controls/TextEdit.h"

TvykcxDBTextEdit::TvykcxDBTextEdit(QWidget* AParent)
    : TvykcxTextEdit(AParent),
      m_link(*new TvykFieldDataLink(  // child of the edit
          *this, [this](const QVariant& AValue) { setText(TvykFieldDataLink::EditText(AValue)); },
          [this](QVariant& AValue, QString&) {
              AValue = text();
              return true;
          })) {}

bool TvykcxDBTextEdit::AcceptDisplayValue(const QVariant& ADisplayValue, QString& AErrorText) {
    return TvykcxTextEdit::AcceptDisplayValue(ADisplayValue, AErrorText) &&
           m_link.UpdateData(AErrorText);
}

void TvykcxDBTextEdit::ClearValue() {
    QString error;
    if (!text().isEmpty() && m_link.CanModify() && m_link.WriteValue(QString(), error)) {
        m_link.Reload();
    }
}
