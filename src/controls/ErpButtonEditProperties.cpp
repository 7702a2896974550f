/*
 * Gives an ERP edit its behaviour: the function chosen for a button decides whether it shows, how
 * it looks and which shortcut it has, and for button 1 also the case, the mask and the
 * double-click kind. A key press runs from DoKeyDown through ClickShortCut to the edit's
 * ClickButton, which calls back into DoButtonClick, so keyboard and mouse share one path. Buttons,
 * case and mask are changed on the attached edit, so the master control has to be set before the
 * functions.
 */
#include "controls/ErpButtonEditProperties.h"

#include "controls/ErpButtonEdit.h"
#include "foundation/Trace.h"

#include <QKeyEvent>
#include <QMenu>

namespace {

using F = TzerIraButtonEditFunction;

bool IsOneOf(F value, std::initializer_list<F> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Functions that keep the edit's case as typed.
bool KeepsCase(F function) {
    // A function missing from this list switches the edit to upper case, so a new one that takes
    // free text has to be added here.
    return IsOneOf(function,
                   {F::fNone, F::fCustom, F::fEditPruefung, F::fPhone, F::fSkype, F::fMail, F::fWeb,
                    F::fGeoPointMap, F::fPopUpButton, F::fOderStrings, F::fUndStrings, F::fPlzOrt});
}

bool IsGefall(F function) {
    return IsOneOf(function, {F::fGefall, F::fGefallProKunde, F::fGefallRkreisKunde});
}

TvykButtonEditGlyph GlyphOf(F function) {
    switch (function) {
        case F::fPhone:
            return TvykButtonEditGlyph::gPhone;
        case F::fSkype:
            return TvykButtonEditGlyph::gSkype;
        case F::fMail:
            return TvykButtonEditGlyph::gMail;
        case F::fWeb:
            return TvykButtonEditGlyph::gWeb;
        case F::fGeoPointMap:
            return TvykButtonEditGlyph::gGeoPointMap;
        case F::fPopUpButton:
            return TvykButtonEditGlyph::gDown;
        // A function without a picture of its own gets the F2 look, so a new one needs no entry
        // here.
        default:
            return TvykButtonEditGlyph::gF2;
    }
}

struct ButtonLook {
    TvykEditButtonKind Kind;
    const char* TextOrGlyph = nullptr;  // picture buttons: the resource named after the glyph
};

ButtonLook LookOf(TvykButtonEditGlyph glyph) {
    using G = TvykButtonEditGlyph;
    using K = TvykEditButtonKind;
    switch (glyph) {
        case G::gF2:
            return {K::bkText, "F2"};
        case G::gGeoPointMap:
            return {K::bkGlyph, "TBUTTONGLYPHGEOPOINTMAP"};
        case G::gPhone:
            return {K::bkGlyph, "TBUTTONGLYPHPHONE"};
        case G::gMail:
            return {K::bkGlyph, "TBUTTONGLYPHMAIL"};
        case G::gSkype:
            return {K::bkGlyph, "TBUTTONGLYPHSKYPE"};
        case G::gWeb:
            return {K::bkGlyph, "TBUTTONGLYPHWEB"};
        case G::gDown:
            // No text or resource name is needed, as the arrow is drawn in code; the null pointer
            // later becomes a null QString.
            return {K::bkDown};
        case G::gStandard:
            break;
    }
    return {K::bkEllipsis};
}

// Two letters, a hyphen and seven places that each take a digit, a blank or a quote sign:
// "AB-1234567" is acceptable, while "AB-123" still counts as unfinished input.
const char* kGefallMask =
    "[a-zA-Z][a-zA-Z]-[0-9' '][0-9' '][0-9' '][0-9' '][0-9' '][0-9' '][0-9' ']";

}  // namespace

// ---------------------------------------------------------------- display label

TzerIraAnzEditLabel::TzerIraAnzEditLabel() : TvykCustomEditLabel(false) {
    SetPosition(TvykcxLabelPos::lpRight);
}

// There is no test for an unchanged value, so the callback runs on every call. It runs last and
// therefore sees the new kind with the visibility already set.
void TzerIraAnzEditLabel::SetAnzType(TzerIraButtonEditAnzLabelTyp AValue) {
    m_anzType = AValue;
    if (AValue != TzerIraButtonEditAnzLabelTyp::altNone) {
        SetVisible(true);
    } else {
        SetVisible(false);
        SetText(QString());
    }
    if (OnAnzLabelType) {
        OnAnzLabelType(*this);
    }
}

void TzerIraAnzEditLabel::CreateLabel() {
    // The base class has to create the label first, because oLabel() is dereferenced right after.
    TvykCustomEditLabel::CreateLabel();
    QLabel& label = *oLabel();
    label.setBuddy(nullptr);  // no accelerator: an "&" in the text is shown as it is
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label.setPalette(palette);
}

// ---------------------------------------------------------------- behaviour object

TzerIraButtonEditProperties::TzerIraButtonEditProperties() {
    m_anzLabel.OnAnzLabelType = [](TzerIraAnzEditLabel&) {};
}

// Null without a control or when the control is of another class, so callers have to test the
// result.
TvykcxErpButtonEdit* TzerIraButtonEditProperties::Edit() const {
    return qobject_cast<TvykcxErpButtonEdit*>(MasterControl());
}

// The display label is a private member that the base class cannot reach. The new control, and
// likewise painting, enabling and visibility in the next three methods, must therefore be passed
// on to it here.
void TzerIraButtonEditProperties::SetMasterControl(QWidget* AControl) {
    TvykVorLableEditProperties::SetMasterControl(AControl);
    m_anzLabel.SetMaster(AControl);
}

void TzerIraButtonEditProperties::PaintLabel() {
    TvykVorLableEditProperties::PaintLabel();
    m_anzLabel.PaintLabel();
}

void TzerIraButtonEditProperties::DoEnabledChanged(bool AEnabled) {
    TvykVorLableEditProperties::DoEnabledChanged(AEnabled);
    m_anzLabel.DoEnabled(AEnabled);
}

void TzerIraButtonEditProperties::DoVisibleChanged(bool AVisible) {
    TvykVorLableEditProperties::DoVisibleChanged(AVisible);
    m_anzLabel.DoVisibleChanged(AVisible);
}

void TzerIraButtonEditProperties::SetButtonPopupMenu(QObject* AValue) {
    m_buttonPopupMenu = qobject_cast<QMenu*>(AValue);
}

// Setting the same function again changes nothing. A new one overwrites the shortcut and the
// glyph, so values that differ from these defaults have to be set after this call.
void TzerIraButtonEditProperties::SetButton1Function(TzerIraButtonEditFunction AValue) {
    if (AValue == m_button1Function) {
        return;
    }
    m_button1Function = AValue;
    TvykcxErpButtonEdit* edit = Edit();
    if (AValue != F::fNone) {
        // Removes the mask of an earlier function; the IsGefall functions are left out because a
        // branch below sets theirs.
        if (edit != nullptr && !IsGefall(AValue)) {
            edit->SetRegExMask(QString());
        }
        if (edit != nullptr && !KeepsCase(AValue)) {
            edit->SetUpperCase(true);
        }
        using A = TzerIraButtonEditAnzLabelTyp;
        const A shown = m_anzLabel.AnzType();
        // The first match wins, and the display label counts as much as the function:
        // fF2Fertitungsauftrag with altName showing ends as dctNamen. The label kind therefore has
        // to be set before the function. Without a match DblClickType keeps its value.
        if (IsOneOf(AValue, {F::fArtikel, F::fArtikelMulitAuswahl}) || shown == A::altArtBez1 ||
            shown == A::altArtBez1ArtBez2) {
            DblClickType = TvykButtonEditDblClickType::dctArtikel;
        } else if (AValue == F::fNamen || shown == A::altName || shown == A::altAdresseKurz ||
                   shown == A::altAdresseLang) {
            DblClickType = TvykButtonEditDblClickType::dctNamen;
            Button1InF2 = TvykButtonEditInF2::if2ExactAndAlsoEmpty;
        } else if (AValue == F::fF2Fertitungsauftrag) {
            DblClickType = TvykButtonEditDblClickType::dctFertitungsauftrag;
        } else if (IsGefall(AValue) && edit != nullptr) {
            edit->SetRegExMask(QString::fromLatin1(kGefallMask));
        }
        Button1ShortCut = AValue == F::fPopUpButton ? kAltF2 : kF2;
        // Two buttons must not share a shortcut, and button 1 wins. If button 2 is a pop-up on
        // Alt+F2 and button 1 becomes one too, button 2 is left without a shortcut.
        if (Button2ShortCut == Button1ShortCut) {
            Button2ShortCut = kNoShortCut;
        }
        if (edit != nullptr) {
            // SetButton1Glyph below draws nothing when the glyph is unchanged. With gF2 chosen
            // beforehand, a new button for an F2 function would otherwise keep its ellipsis.
            if (edit->ButtonCount() == 0) {
                edit->AddButton();
                ApplyButton1Look();  // a new button takes the look already chosen
            }
            edit->Button(0)->setVisible(true);
        }
        SetButton1Glyph(GlyphOf(AValue));
    } else {
        // Hidden and not removed, because the position gives a button its meaning: index 1 has to
        // remain button 2.
        if (edit != nullptr && edit->ButtonCount() > 0) {
            edit->Button(0)->setVisible(false);
        }
        Button1ShortCut = kNoShortCut;
        SetButton1Glyph(TvykButtonEditGlyph::gStandard);
    }
    // The table survives a change between these two functions and is emptied for every other one,
    // fNone included.
    if (AValue != F::fCustomTabellen && AValue != F::fCustomTabellenMulti) {
        Button1BereichCustomTabelle.clear();
    }
}

void TzerIraButtonEditProperties::SetButton2Function(TzerIraButtonEditFunction AValue) {
    if (AValue == m_button2Function) {
        return;
    }
    m_button2Function = AValue;
    TvykcxErpButtonEdit* edit = Edit();
    if (AValue != F::fNone) {
        if (edit != nullptr) {
            // Button 2 has to sit at index 1, so on an edit without buttons the loop adds two.
            while (edit->ButtonCount() < 2) {
                edit->AddButton();
            }
            edit->Button(1)->setVisible(true);
        }
        const bool popup = AValue == F::fPopUpButton;
        if (edit != nullptr) {
            edit->SetButtonLook(
                1, popup ? TvykEditButtonKind::bkDown : TvykEditButtonKind::bkEllipsis);
        }
        if (popup) {
            Button2ShortCut = kAltF2;
        }
    } else {
        if (edit != nullptr && edit->ButtonCount() >= 2) {
            edit->Button(1)->setVisible(false);
        }
        Button2ShortCut = kNoShortCut;
    }
}

void TzerIraButtonEditProperties::SetButton1Glyph(TvykButtonEditGlyph AValue) {
    if (AValue != m_button1Glyph) {
        m_button1Glyph = AValue;
        ApplyButton1Look();
    }
}

// Does nothing until button 1 exists; the glyph stays stored, and SetButton1Function applies it
// when it adds the button.
void TzerIraButtonEditProperties::ApplyButton1Look() {
    TvykcxErpButtonEdit* edit = Edit();
    if (edit != nullptr && edit->ButtonCount() > 0) {
        const ButtonLook look = LookOf(m_button1Glyph);
        edit->SetButtonLook(0, look.Kind, QString::fromLatin1(look.TextOrGlyph));
    }
}

void TzerIraButtonEditProperties::DoKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    // The base class gets the key first; if it sets Key to 0, ClickShortCut does nothing.
    TvykVorLableEditProperties::DoKeyDown(Key, Shift);
    ClickShortCut(Key, Shift);
}

void TzerIraButtonEditProperties::ClickShortCut(int& Key, Qt::KeyboardModifiers Shift) {
    TvykcxErpButtonEdit* edit = Edit();
    if (Key == 0 || edit == nullptr) {
        return;
    }
    // The comparison covers all modifier bits, so others, such as the keypad flag, are dropped or
    // they would spoil a match.
    const QKeyCombination pressed(
        Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier),
        static_cast<Qt::Key>(Key));
    const QKeyCombination shortCuts[] = {Button1ShortCut, Button2ShortCut};
    for (int index = 0; index < 2; ++index) {
        // A hidden or absent button does not react to its shortcut, even when one is set.
        const QAction* button = edit->Button(index);
        if (shortCuts[index] != kNoShortCut && pressed == shortCuts[index] && button != nullptr &&
            button->isVisible()) {
            edit->ClickButton(index);
            // Marks the key as used for the caller, who shares the variable by reference.
            Key = 0;
            return;
        }
    }
}

// The order counts: the check function, then the event, then the global hook, which thus sees text
// the first two may have changed and has the last word. A third or later button has no function
// but still reaches the event and the hook.
void TzerIraButtonEditProperties::DoButtonClick(QObject* /*Sender*/, int AButtonIndex) {
    TvykcxErpButtonEdit* edit = Edit();
    if (vykDesignModus || edit == nullptr) {
        return;
    }
    const F function = AButtonIndex == 0   ? m_button1Function
                       : AButtonIndex == 1 ? m_button2Function
                                           : F::fNone;
    // DoOnValidate is virtual and takes the value by reference, so a derived class can replace the
    // text here.
    if (function == F::fEditPruefung) {
        QVariant value = edit->text();
        QString errorText;
        bool error = false;
        DoOnValidate(value, errorText, error);
        edit->setText(value.toString());
    }
    if (OnAfterButtonClick) {
        OnAfterButtonClick(*this, AButtonIndex);
    }
    if (ErpButtonValueHook) {
        QVariant value;
        if (ErpButtonValueHook(*this, AButtonIndex, value)) {
            edit->setText(value.toString());
        }
        // Selects the text even when the hook returned false and left it unchanged.
        edit->selectAll();
    }
}

void TzerIraButtonEditProperties::DoOnValidate(QVariant& ADisplayValue, QString& /*AErrorText*/,
                                               bool& /*AError*/) {
    if (vykDesignModus) {
        return;
    }
    // Just the data-bound edit keeps this text, which its vykValidateText returns during
    // validation; for other edits the cast gives null.
    if (auto* edit = qobject_cast<TvykcxErpDBButtonEdit*>(MasterControl())) {
        edit->SetValidateText(ADisplayValue.isValid() ? ADisplayValue.toString() : QString());
    }
}

void TzerIraButtonEditProperties::DoExit() {
    auto* self = qobject_cast<QLineEdit*>(MasterControl());
    auto* bis = qobject_cast<QLineEdit*>(BisButtonEdit.data());
    if (vykDesignModus || self == nullptr || bis == nullptr) {
        return;
    }
    const QWidget* active = GetNextControl();
    // The "to" edit is raised to the "from" text when the focus goes there or to no known control.
    // QString compares by character code: with "B2" here, "A9" or an empty text becomes "B2",
    // while "C1" stays.
    if ((active == nullptr || active == bis) && bis->text() < self->text()) {
        bis->setText(self->text());
    }
}

void TzerIraButtonEditProperties::DoChanged() {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("DoChanged"));
}

void TzerIraButtonEditProperties::DoOnExit() {
    TvykVorLableEditProperties::DoOnExit();
    DoChanged();
}
