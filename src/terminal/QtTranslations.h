#pragma once

#include <QString>

class QCoreApplication;
class QTranslator;

// Qt's own texts (standard buttons, the print preview's toolbar) in German,
// from the translations the system's Qt ships (or those in AFolder). Where they
// are not installed Qt keeps its English texts: a trace line says so and the
// program goes on. Returns the installed translator, owned by AApp; none when
// nothing was found.
QTranslator* InstallQtGermanTranslations(QCoreApplication& AApp, const QString& AFolder = {});
