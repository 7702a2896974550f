/*
 * Loads Qt's German catalogue and installs it on the application; if the load fails, it leaves the
 * application unchanged and returns null.
 */
#include "terminal/QtTranslations.h"

#include "foundation/GermanLocale.h"
#include "foundation/Trace.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

QTranslator* InstallQtGermanTranslations(QCoreApplication& AApp, const QString& AFolder) {
    const QString folder =
        AFolder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : AFolder;
    auto translator = std::make_unique<QTranslator>();
    // "qt_de" gathers the German catalogues of every Qt module that has one.
    if (!translator->load(vykGermanLocale(), QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        TvykTrace::Main().LogWarning(
            QStringLiteral("Qt's German translations not found in %1: Qt's dialogs stay English")
                .arg(folder));
        return nullptr;
    }
    // The application deletes the translator as its parent, so the unique_ptr must let go below.
    // On the failed load above it still owned the object and freed it.
    translator->setParent(&AApp);
    QCoreApplication::installTranslator(translator.get());
    return translator.release();
}
