/*
 * Builds a panel's buttons from captions, a fixed set or a set of kinds and places them by
 * arithmetic instead of a Qt layout. A change of content goes through CreateButtons, which deletes
 * the old buttons, makes new ones and ends in UpdateButtons; a change of size, spacing or
 * alignment goes to UpdateButtons alone. The item list is the shared state: its order is the order
 * on screen, and its index is what ClickButton reports. The lamp and its text line are separate
 * children, made on first use, whose setters store their value even while no lamp exists.
 */
#include "controls/ButtonPanel.h"

#include "controls/Button.h"
#include "controls/SmallControls.h"
#include "foundation/GuiFunctions.h"

#include <QEvent>

using BT = TvykButtonPanelButtonType;

namespace {

// The kinds in the order in which a set makes its buttons.
constexpr BT kSetOrder[] = {BT::btYes,    BT::btNo,     BT::btOk,     BT::btCancel, BT::btApply,
                            BT::btClose,  BT::btHelp,   BT::btAbort,  BT::btRetry,  BT::btIgnore,
                            BT::btDelete, BT::btRemove, BT::btInsert, BT::btNew,    BT::btBrowse,
                            BT::btOpen,   BT::btSave};

// The order in each list is the order on screen. The custom and from-set modes give an empty list
// because CreateButtons handles them before it asks here.
std::vector<BT> StandardSet(TvykButtonPanelButton set) {
    switch (set) {
        case TvykButtonPanelButton::pbOk:
            return {BT::btOk};
        case TvykButtonPanelButton::pbOkCancel:
            return {BT::btOk, BT::btCancel};
        case TvykButtonPanelButton::pbOkCancelHelp:
            return {BT::btOk, BT::btCancel, BT::btHelp};
        case TvykButtonPanelButton::pbClose:
            return {BT::btClose};
        case TvykButtonPanelButton::pbCloseHelp:
            return {BT::btClose, BT::btHelp};
        case TvykButtonPanelButton::pbYesNo:
            return {BT::btYes, BT::btNo};
        case TvykButtonPanelButton::pbAbortRetryIgnore:
            return {BT::btAbort, BT::btRetry, BT::btIgnore};
        case TvykButtonPanelButton::pbCustom:
        case TvykButtonPanelButton::pbFromSet:
            break;
    }
    return {};
}

}  // namespace

TvykButtonPanel::TvykButtonPanel(QWidget* AParent) : QFrame(AParent) {
    setFrameShape(QFrame::NoFrame);
    resize(Ppi(280), Ppi(41));
}

TvykButtonPanel::~TvykButtonPanel() {
    // In a destructor the virtual call stays in this class: an override of DestroyButtons in a
    // derived class does not run here.
    DestroyButtons();
}

int TvykButtonPanel::Ppi(int AValue) const {
    return TvykGuiFunctions::GetRealVallue4CurrentPPI(AValue, this);
}

// CreateButton compares against these texts to find the default and the cancel button, so a custom
// button captioned "OK" becomes the default button too.
QString TvykButtonPanel::Caption(BT AType) {
    switch (AType) {
        case BT::btCustom:
            return {};
        case BT::btYes:
            return QStringLiteral("&Yes");
        case BT::btNo:
            return QStringLiteral("&No");
        case BT::btOk:
            return QStringLiteral("OK");
        case BT::btCancel:
            return QStringLiteral("Cancel");
        case BT::btApply:
            return QStringLiteral("&Übernehmen");
        case BT::btClose:
            return QStringLiteral("&Close");
        case BT::btHelp:
            return QStringLiteral("&Help");
        case BT::btAbort:
            return QStringLiteral("Abort");
        case BT::btRetry:
            return QStringLiteral("&Retry");
        case BT::btIgnore:
            return QStringLiteral("&Ignore");
        case BT::btDelete:
            return QStringLiteral("Löschen");
        case BT::btRemove:
            return QStringLiteral("Entfernen");
        case BT::btInsert:
            return QStringLiteral("&Einfügen");
        case BT::btNew:
            return QStringLiteral("&Neu");
        case BT::btBrowse:
            return QStringLiteral("&Blättern...");
        case BT::btOpen:
            return QStringLiteral("&Öffnen");
        case BT::btSave:
            return QStringLiteral("&Speichern");
    }
    return {};
}

// Only OK matches a QDialog code (Accepted is 1). Cancel gives 2, not Rejected, which is 0, and
// Yes gives 6, so callers of exec() must compare with these numbers.
int TvykButtonPanel::ModalResult(BT AType) {
    switch (AType) {
        case BT::btOk:
            return 1;
        case BT::btCancel:
            return 2;
        case BT::btAbort:
            return 3;
        case BT::btRetry:
            return 4;
        case BT::btIgnore:
            return 5;
        case BT::btYes:
            return 6;
        case BT::btNo:
            return 7;
        default:
            // With 0 the button's own click handler leaves the dialog open, so Close, Apply or
            // Help need a ClickButton handler to have an effect.
            return 0;
    }
}

// Ignores case and returns the first match, or -1. The index holds only until the list is rebuilt
// or UpdateButtons drops a deleted button.
int TvykButtonPanel::IndexOfName(const QString& AName) const {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].Name.compare(AName, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TvykButtonPanel::SetButtons(const QStringList& AValue) {
    m_buttons = AValue;
    // In the other modes the captions are only stored; they come into use when SetDefButtons
    // switches to pbCustom.
    if (m_defButtons == TvykButtonPanelButton::pbCustom) {
        CreateButtons();
    }
}

void TvykButtonPanel::SetDefButtons(TvykButtonPanelButton AValue) {
    if (m_defButtons != AValue) {
        m_defButtons = AValue;
        CreateButtons();
    }
}

void TvykButtonPanel::SetDefButtonSet(const TvykButtonPanelButtonTypes& AValue) {
    if (m_defButtonSet != AValue) {
        m_defButtonSet = AValue;
        // Rebuilds in every mode, so pointers to the old buttons are dead afterwards even when the
        // set is not the source in use.
        CreateButtons();
    }
}

void TvykButtonPanel::SetLayoutValue(int& AField, int AValue) {
    if (AField != AValue) {
        AField = AValue;
        UpdateButtons();
    }
}

void TvykButtonPanel::SetDirection(TvykButtonPanelDirection AValue) {
    if (m_direction != AValue) {
        m_direction = AValue;
        UpdateButtons();
    }
}

void TvykButtonPanel::SetHorzAlign(TvykButtonPanelHorzAlign AValue) {
    if (m_horzAlign != AValue) {
        m_horzAlign = AValue;
        UpdateButtons();
    }
}

void TvykButtonPanel::SetVertAlign(TvykButtonPanelVertAlign AValue) {
    if (m_vertAlign != AValue) {
        m_vertAlign = AValue;
        UpdateButtons();
    }
}

void TvykButtonPanel::SetvykShowHiddenButtons(bool AValue) {
    if (m_showHiddenButtons != AValue) {
        m_showHiddenButtons = AValue;
        UpdateButtons();
    }
}

void TvykButtonPanel::ChangeDirection() {
    SetDirection(m_direction == TvykButtonPanelDirection::diHorizontal
                     ? TvykButtonPanelDirection::diVertical
                     : TvykButtonPanelDirection::diHorizontal);
}

void TvykButtonPanel::ChangeHorzAlign() {
    // Steps through the enumerators in declared order and wraps: haRight is 2, and (2 + 1) % 3 is
    // 0, haLeft. A further enumerator would need a new divisor.
    SetHorzAlign(static_cast<TvykButtonPanelHorzAlign>((static_cast<int>(m_horzAlign) + 1) % 3));
}

void TvykButtonPanel::ChangeVertAlign() {
    SetVertAlign(static_cast<TvykButtonPanelVertAlign>((static_cast<int>(m_vertAlign) + 1) % 3));
}

// Keeps only ASCII letters and underscores of the caption, then adds "Button" and the first free
// number: "Löschen" becomes "LschenButton1", and a second one in the same window "LschenButton2".
// A caption without such letters gives "Button1".
QString TvykButtonPanel::UniqueButtonName(const QString& ACaption) const {
    QString stem;
    for (QChar c : ACaption) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_')) {
            stem += c;
        }
    }
    stem += QStringLiteral("Button");
    const QWidget* top = window();
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        // findChild does not test the window itself, so its own name is compared separately.
        if (top->objectName() != name && top->findChild<QObject*>(name) == nullptr) {
            return name;
        }
    }
}

QWidget* TvykButtonPanel::CreateButton(const QString& ACaption) {
    auto* button = new TvykButton(ACaption, this);
    button->setObjectName(UniqueButtonName(ACaption));
    button->resize(Ppi(m_buttonWidth), Ppi(m_buttonHeight));
    // The button connected its dialog-closing slot in its constructor, so that slot runs first:
    // for a button with a dialog result, ClickButton is emitted after done() was called.
    connect(button, &QPushButton::clicked, this, &TvykButtonPanel::ButtonClicked);
    if (ACaption == Caption(BT::btOk)) {
        button->setDefault(true);
    } else if (ACaption == Caption(BT::btCancel)) {
        button->SetCancel(true);
    }
    return button;
}

void TvykButtonPanel::AddItem(BT AType, const QString& ACaption) {
    TvykButtonPanelItem item;
    item.ControlType = AType;
    item.Control = CreateButton(ACaption);
    // The name is a copy. IndexOfName searches this copy, so renaming the control later does not
    // change what it finds.
    item.Name = item.Control->objectName();
    m_items.push_back(item);
}

void TvykButtonPanel::CreateButtons() {
    // Deleting first also frees the old object names, so a rebuilt OK button can be "OKButton1"
    // again.
    DestroyButtons();
    if (m_defButtons == TvykButtonPanelButton::pbCustom) {
        for (const QString& caption : std::as_const(m_buttons)) {
            AddItem(BT::btCustom, caption);
        }
    } else if (m_defButtons == TvykButtonPanelButton::pbFromSet) {
        // A QSet has no order of its own, so the fixed table decides: a set of btCancel and btOk
        // gives OK, then Cancel.
        for (BT type : kSetOrder) {
            if (m_defButtonSet.contains(type)) {
                AddItem(type, Caption(type));
            }
        }
    } else {
        for (BT type : StandardSet(m_defButtons)) {
            AddItem(type, Caption(type));
        }
    }
    // Placing waits until the list is complete, because centred and right or bottom aligned
    // positions depend on the number of buttons.
    UpdateButtons();
}

void TvykButtonPanel::DestroyButtons() {
    std::vector<TvykButtonPanelItem> items;
    // The member list is emptied before the first delete, so code that runs during a deletion
    // finds no half-destroyed entries. Controls already deleted elsewhere are null here, and
    // deleting null does nothing.
    items.swap(m_items);
    for (TvykButtonPanelItem& item : items) {
        delete item.Control.data();
    }
}

void TvykButtonPanel::UpdateButtons() {
    // Buttons deleted elsewhere leave the list here, which moves the indexes of those behind them
    // down. It also lets the loop below dereference each control without a null test.
    std::erase_if(m_items, [](const TvykButtonPanelItem& item) { return item.Control.isNull(); });
    const int n = static_cast<int>(m_items.size());
    const bool horizontal = m_direction == TvykButtonPanelDirection::diHorizontal;
    const int nx = horizontal ? n : 1;
    const int ny = horizontal ? 1 : n;
    const int w = Ppi(m_buttonWidth);
    const int h = Ppi(m_buttonHeight);
    // Turns dialog units into pixels. With the defaults and no scaling, the gap is 3 * 8 / 4 = 6
    // across and 3 * 16 / 8 = 6 down, and the margin is 4 * 8 / 4 = 8 and 4 * 16 / 8 = 8.
    const int sx = Ppi(m_buttonSpace) * kDialogBaseUnitX / 4;
    const int sy = Ppi(m_buttonSpace) * kDialogBaseUnitY / 8;
    const int dx = Ppi(m_sideDistance) * kDialogBaseUnitX / 4;
    const int dy = Ppi(m_sideDistance) * kDialogBaseUnitY / 8;
    int x0 = dx;
    if (m_horzAlign == TvykButtonPanelHorzAlign::haCenter) {
        x0 = (width() - nx * w - (nx - 1) * sx) / 2;
    } else if (m_horzAlign == TvykButtonPanelHorzAlign::haRight) {
        // Example, unscaled: two buttons of 75 in a panel 280 wide start at 280 - 8 - 150 - 6 =
        // 116. The second starts at 116 + 81 = 197 and ends at 272, which leaves the margin of 8.
        x0 = width() - dx - nx * w - (nx - 1) * sx;
    }
    int y0 = dy;
    if (m_vertAlign == TvykButtonPanelVertAlign::vaCenter) {
        y0 = (height() - ny * h - (ny - 1) * sy) / 2;
    } else if (m_vertAlign == TvykButtonPanelVertAlign::vaBottom) {
        y0 = height() - dy - ny * h - (ny - 1) * sy;
    }
    int place = -1;
    for (const TvykButtonPanelItem& item : m_items) {
        QWidget& control = *item.Control;
        if (!m_showHiddenButtons && control.isHidden()) {
            continue;
        }
        // Counts placed buttons only, so a skipped one leaves no hole between its neighbours; it
        // can differ from the list index.
        ++place;
        if (auto* button = qobject_cast<TvykcxButton*>(&control)) {
            // Set on every pass, so a result that a caller gave the button lasts only until the
            // next layout. Custom buttons get 0.
            button->SetModalResult(ModalResult(item.ControlType));
        }
        if (control.parentWidget() != this) {
            control.setParent(this);
        }
        const QPoint origin =
            horizontal ? QPoint(x0 + place * (w + sx), y0) : QPoint(x0, y0 + place * (h + sy));
        control.setGeometry(QRect(origin, QSize(w, h)));
    }
}

void TvykButtonPanel::ButtonClicked() {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // The index is looked up at click time and so fits the current list. sender() is valid
        // only while a signal calls this slot; a direct call finds no button and emits nothing.
        if (m_items[i].Control == sender()) {
            emit ClickButton(static_cast<int>(i), m_items[i].ControlType);
            return;
        }
    }
}

void TvykButtonPanel::resizeEvent(QResizeEvent* AEvent) {
    QFrame::resizeEvent(AEvent);
    // Centred, right and bottom positions are derived from the panel's size and must be worked out
    // again.
    UpdateButtons();
}

void TvykButtonPanel::changeEvent(QEvent* AEvent) {
    QFrame::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange) {
        UpdateButtons();
    }
}

void TvykButtonPanel::SetvykShowLedWithLabel(bool AValue) {
    if (m_showLedWithLabel == AValue) {
        return;
    }
    m_showLedWithLabel = AValue;
    // Lamp and label are made once; switching off later only hides them.
    if (AValue && m_led == nullptr) {
        m_led = new TTempLed(this);
        m_led->move(3, m_led->y());
        m_label = new TvykcxLabel(this);
        m_label->setGeometry(m_led->x() + 20, m_led->y(), m_label->width(), m_led->height());
        // The new lamp gets the green pictures even when green is set already.
        m_farbe = TvykFarbenCode::fcGreen;
        m_led->SetFarbe(m_farbe);
        // Values set before the lamp existed were only stored. These calls reset them, so an
        // earlier caption, lit or busy state has to be set again after the lamp is first shown.
        SetvykLookBusy(false);
        SetvykCaption(QString());
        SetvykHell(false);
    }
    if (m_led != nullptr) {
        // The height is the one at this call; the lamp is placed again at the next switch, not on
        // a resize.
        m_led->move(m_led->x(), contentsRect().height() - m_led->height() - 6);
        m_led->setVisible(AValue);
        m_label->move(m_label->x(), m_led->y());
        m_label->setVisible(AValue);
    }
}

void TvykButtonPanel::SetvykFarbe(TvykFarbenCode AValue) {
    if (m_farbe != AValue) {
        m_farbe = AValue;
        if (m_led != nullptr) {
            m_led->SetFarbe(AValue);
        }
    }
}

void TvykButtonPanel::SetvykHell(bool AValue) {
    if (m_hell != AValue) {
        m_hell = AValue;
        if (m_led != nullptr) {
            m_led->SetHell(AValue);
        }
    }
}

void TvykButtonPanel::SetvykLookBusy(bool AValue) {
    if (m_lookBusy != AValue) {
        m_lookBusy = AValue;
        if (m_led != nullptr) {
            m_led->SetBlinken(AValue);
        }
    }
}

void TvykButtonPanel::SetvykCaption(const QString& AValue) {
    if (m_caption == AValue) {
        return;
    }
    m_caption = AValue;
    if (m_label != nullptr) {
        m_label->setVisible(true);
        m_label->resize(contentsRect().width(), m_label->height());
        m_label->setText(AValue);
        // Paint at once without pumping the event queue, so callers are not re-entered.
        m_label->repaint();
    }
}

void TvykButtonPanel::vykWriteInfo(const QString& AInfo) {
    // Passes the stored lit state and colour, so only the text changes.
    vykWriteInfo(AInfo, m_hell, m_farbe);
}

void TvykButtonPanel::vykWriteInfo(const QString& AInfo, bool ALit) {
    vykWriteInfo(AInfo, ALit, m_farbe);
}

void TvykButtonPanel::vykWriteInfo(const QString& AInfo, bool ALit, TvykFarbenCode ALedColor) {
    if (!m_showLedWithLabel) {
        // The text is dropped, not stored: switching the lamp on later does not bring it up.
        return;
    }
    SetvykHell(ALit);
    SetvykFarbe(ALedColor);
    SetvykCaption(AInfo);
}
