/*
 * Draws and keeps the buttons inside a line edit and controls what can be typed into it. A mouse
 * click on an action and a direct call both end in ClickButton, which runs the edit's own handler
 * and then the behaviour object's. Buttons are appended and never removed, so an index stays valid
 * as long as the edit lives and an action's handler can capture it. The data-bound variant also
 * writes the accepted text to its field.
 */
#include "controls/ErpButtonEdit.h"

#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>

namespace {

constexpr int kGlyphSize = 15;

QPixmap BlankGlyph() {
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    // A new QPixmap has undefined pixels, so without the fill the gaps around the drawing could
    // show garbage.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QIcon TextIcon(const QString& text) {
    QPixmap pixmap = BlankGlyph();
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

QIcon DownIcon() {
    QPixmap pixmap = BlankGlyph();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const QPointF arrow[] = {{3.5, 5.5}, {11.5, 5.5}, {7.5, 10.0}};
    painter.drawPolygon(arrow, 3);
    return QIcon(pixmap);
}

}  // namespace

TvykcxErpButtonEdit::TvykcxErpButtonEdit(QWidget* AParent)
    : TvykCustomEdit(std::make_unique<TzerIraButtonEditProperties>(), AParent) {
    connect(this, &QLineEdit::textEdited, this, &TvykcxErpButtonEdit::MakeUpperCase);
}

// This range check lets the other methods index m_buttons after a null test: -1 or ButtonCount()
// gives nullptr.
QAction* TvykcxErpButtonEdit::Button(int AIndex) const {
    return AIndex >= 0 && AIndex < ButtonCount()
               ? m_buttons[static_cast<std::size_t>(AIndex)].Action
               : nullptr;
}

QAction* TvykcxErpButtonEdit::AddButton() {
    const int index = ButtonCount();
    auto* action = new QAction(this);  // owned by the edit
    m_buttons.push_back(EditButton{action, TvykEditButtonKind::bkEllipsis, {}});
    action->setIcon(ButtonIcon(TvykEditButtonKind::bkEllipsis, {}));
    addAction(action, QLineEdit::TrailingPosition);
    connect(action, &QAction::triggered, this, [this, index] { ClickButton(index); });
    return action;
}

// An unknown index is ignored. The action's text is filled for a text button and emptied for the
// other kinds, so a resource name never turns up as a caption.
void TvykcxErpButtonEdit::SetButtonLook(int AIndex, TvykEditButtonKind AKind,
                                        const QString& ATextOrGlyph) {
    if (QAction* action = Button(AIndex)) {
        EditButton& button = m_buttons[static_cast<std::size_t>(AIndex)];
        button.Kind = AKind;
        button.TextOrGlyph = ATextOrGlyph;
        action->setIcon(ButtonIcon(AKind, ATextOrGlyph));
        action->setText(AKind == TvykEditButtonKind::bkText ? ATextOrGlyph : QString());
    }
}

TvykEditButtonKind TvykcxErpButtonEdit::ButtonKind(int AIndex) const {
    return Button(AIndex) != nullptr ? m_buttons[static_cast<std::size_t>(AIndex)].Kind
                                     : TvykEditButtonKind::bkEllipsis;
}

QString TvykcxErpButtonEdit::ButtonText(int AIndex) const {
    return Button(AIndex) != nullptr ? m_buttons[static_cast<std::size_t>(AIndex)].TextOrGlyph
                                     : QString();
}

QIcon TvykcxErpButtonEdit::ButtonIcon(TvykEditButtonKind AKind, const QString& ATextOrGlyph) {
    switch (AKind) {
        case TvykEditButtonKind::bkText:
            return TextIcon(ATextOrGlyph);
        case TvykEditButtonKind::bkGlyph:
            return QIcon(QStringLiteral(":/glyphs/%1.png").arg(ATextOrGlyph));
        case TvykEditButtonKind::bkDown:
            return DownIcon();
        case TvykEditButtonKind::bkEllipsis:
        default:
            return TextIcon(QStringLiteral("..."));
    }
}

void TvykcxErpButtonEdit::ClickButton(int AIndex) {
    if (Button(AIndex) == nullptr) {
        return;
    }
    if (OnButtonClick) {
        OnButtonClick(AIndex);
    }
    vykProperties().DoButtonClick(this, AIndex);
}

// Switching on converts the present text at once; switching off leaves it as it is.
void TvykcxErpButtonEdit::SetUpperCase(bool AValue) {
    m_upperCase = AValue;
    MakeUpperCase();
}

// setText does not emit textEdited, so the slot does not call itself again. It does move the
// cursor to the end, which would disturb typing in the middle of the text, so the old position is
// put back.
void TvykcxErpButtonEdit::MakeUpperCase() {
    const QString upper = text().toUpper();
    if (m_upperCase && upper != text()) {
        const int position = cursorPosition();
        setText(upper);
        setCursorPosition(std::min(position, static_cast<int>(upper.size())));
    }
}

void TvykcxErpButtonEdit::SetRegExMask(const QString& APattern) {
    m_regExMask = APattern;
    // Only the edit's own mask goes: a validator set from outside belongs to its owner.
    delete m_maskValidator;
    // Cleared for every pattern, since an input mask would restrict typing in addition to the
    // validator.
    setInputMask(QString());
    if (!APattern.isEmpty()) {
        m_maskValidator = new QRegularExpressionValidator(QRegularExpression(APattern),
                                                          this);  // owned by the edit
        setValidator(m_maskValidator);
    }
}

// ---------------------------------------------------------------- data-bound

TvykcxErpDBButtonEdit::TvykcxErpDBButtonEdit(QWidget* AParent)
    : TvykcxErpButtonEdit(AParent), TvykFieldBound(TvykFieldDataLink::ForText(*this)) {}

// The base edit has to accept first; if it refuses, nothing is written to the field.
bool TvykcxErpDBButtonEdit::AcceptDisplayValue(const QVariant& ADisplayValue, QString& AErrorText) {
    return TvykcxErpButtonEdit::AcceptDisplayValue(ADisplayValue, AErrorText) &&
           m_link.UpdateData(AErrorText);
}

// An edit that is already empty passes false, and the record is then left alone.
void TvykcxErpDBButtonEdit::ClearValue() {
    ClearField(!text().isEmpty(), QString());
}
