#pragma once

#include "controls/IndividualForm.h"

#include <QDialog>

class TvykcxButton;

// Asks the operator, with two large touch buttons, to which storage place goods
// filled by hand from a BigBag are rebooked: the B or the C place. The dialog
// has no close button; Esc and a close by the window manager cancel.
class TLagerplatzAuswahlForm : public TvykIndividualForm<QDialog> {
    Q_OBJECT

public:
    enum TAuswahl { kKeine = 0, kBPlatz = 1, kCPlatz = 2 };

    TLagerplatzAuswahlForm();

    // Shows a new dialog modally: 0 cancelled, 1 "B-Platz", 2 "C-Platz".
    static int LagerplatzAuswahl();

    int Result() const { return FiResult; }

    TvykcxButton* btnBPlatz = nullptr;
    TvykcxButton* btnCPlatz = nullptr;
    TvykcxButton* btnCancel = nullptr;

private:
    void Waehle(int AResult);

    int FiResult = kKeine;
};
