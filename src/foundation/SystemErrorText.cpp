/*
 * Picks a fixed text by errno value and falls back to the C library's description; the trace setup
 * uses the result as its reason when the log file cannot be opened.
 */
#include "foundation/SystemErrorText.h"

#include <cerrno>
#include <cstring>

QString vykSystemErrorText(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
            return QStringLiteral("Kein Speicherplatz auf dem Gerät");
        case EDQUOT:
            return QStringLiteral("Der zugeteilte Plattenplatz (Quota) ist ausgeschöpft");
        case EFBIG:
            return QStringLiteral("Die Datei ist zu groß");
        case EACCES:
            return QStringLiteral("Keine Berechtigung");
        case EPERM:
            return QStringLiteral("Die Operation ist nicht erlaubt");
        case EROFS:
            return QStringLiteral("Das Dateisystem ist nur lesbar");
        case EIO:
            return QStringLiteral("Ein-/Ausgabefehler");
        case ENOENT:
            return QStringLiteral("Datei oder Verzeichnis nicht gefunden");
        case ENOTDIR:
            return QStringLiteral("Ist kein Verzeichnis");
        case EISDIR:
            return QStringLiteral("Ist ein Verzeichnis");
        // EMFILE is the limit of the process, ENFILE that of the whole system; both share one
        // text.
        case EMFILE:
        case ENFILE:
            return QStringLiteral("Zu viele offene Dateien");
        default:
            // The system's description is inserted last, so a percent sign in it is not taken for
            // a placeholder.
            return QStringLiteral("Systemfehler %1 (%2)")
                .arg(errorNumber)
                .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}
