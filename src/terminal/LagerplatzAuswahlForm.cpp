/*
 * Builds a fixed-size modal dialog with two storage-place buttons side by side and a full-width
 * cancel button below, and hands the choice back as a number. A click on a button runs Waehle,
 * which stores the number and closes the dialog. LagerplatzAuswahl puts the form on the stack,
 * runs it and reads the number after exec() has returned. As the number starts at kKeine, a close
 * that bypasses Waehle counts as cancelled.
 */
#include "terminal/LagerplatzAuswahlForm.h"

#include "controls/Button.h"
#include "terminal/InputForm.h"

#include <QGridLayout>

TLagerplatzAuswahlForm::TLagerplatzAuswahlForm() : TvykIndividualForm<QDialog>(nullptr) {
    setObjectName(QStringLiteral("LagerplatzAuswahlForm"));
    setWindowTitle(QStringLiteral("Lagerplatz Auswahl"));
    // A title without buttons: the operator chooses or cancels in the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(514, 215);
    QFont big = font();
    big.setPointSize(16);
    big.setBold(true);
    auto button = [this, &big](const QString& ACaption, const QString& AName, int AHeight) {
        auto* result = new TvykcxButton(ACaption, this);
        result->setObjectName(AName);
        result->setFont(big);
        result->setFixedHeight(AHeight);
        // QDialog otherwise lets its push buttons act as default, and a stray Enter could then
        // choose a storage place.
        result->setAutoDefault(false);
        return result;
    };
    btnBPlatz = button(QStringLiteral("B-Platz"), QStringLiteral("btnBPlatz"), 101);
    btnCPlatz = button(QStringLiteral("C-Platz"), QStringLiteral("btnCPlatz"), 101);
    btnCancel = button(QStringLiteral("Abbrechen"), QStringLiteral("btnCancel"), 80);
    btnCancel->SetCancel(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(btnBPlatz, 0, 0);
    grid->addWidget(btnCPlatz, 0, 1);
    grid->addWidget(btnCancel, 1, 0, 1, 2);
    connect(btnBPlatz, &QPushButton::clicked, this, [this] { Waehle(kBPlatz); });
    connect(btnCPlatz, &QPushButton::clicked, this, [this] { Waehle(kCPlatz); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Waehle(kKeine); });
}

void TLagerplatzAuswahlForm::Waehle(int AResult) {
    // Stored before close(), which ends exec() in LagerplatzAuswahl.
    FiResult = AResult;
    close();
}

int TLagerplatzAuswahlForm::LagerplatzAuswahl() {
    TLagerplatzAuswahlForm form;
    TInputForm::CentreOnMainWindow(form);
    form.exec();
    return form.Result();
}
