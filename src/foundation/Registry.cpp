/*
 * Keeps typed per-user values as text in one QSettings store, below a root path derived from the
 * program folder and an application name. The factories build that root with BuildRootPath;
 * readers and writers then join root, sub-path and key in SettingsKey and go through ReadText or
 * Write. Each writer's text form must stay readable by its matching reader, because values are
 * stored as strings. Values are addressed from the root, so the current key set by vykOpenKey or
 * VykExpandRegPath does not affect them.
 */
#include "foundation/Registry.h"

#include "foundation/ProgramPaths.h"
#include "foundation/Trace.h"
#include "foundation/TypUmwandlung.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kBackslash = QStringLiteral("\\");

QString WithTrailingBackslash(QString path) {
    if (!path.endsWith(kBackslash)) {
        path += kBackslash;
    }
    return path;
}

// Registry key paths use "\"; QSettings groups use "/".
QString ToGroup(QString keyPath) {
    keyPath.replace(kBackslash, QStringLiteral("/"));
    // One pass is not enough for longer runs: "///" first becomes "//" and only then "/".
    while (keyPath.contains(QStringLiteral("//"))) {
        keyPath.replace(QStringLiteral("//"), QStringLiteral("/"));
    }
    while (keyPath.startsWith(QLatin1Char('/'))) {
        keyPath.remove(0, 1);
    }
    while (keyPath.endsWith(QLatin1Char('/'))) {
        keyPath.chop(1);
    }
    return keyPath;
}

// The part of the program folder that names the installation: the text up to the
// maker's folder "vyk", without drive colon, network prefix or trailing separator.
QString InstallationPart(QString path) {
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString lower = path.toLower();
    // The search runs on the lower-case copy, the cut on the original, so the case of the result
    // is kept. "C:\Programme\vyk\App" matches at 12, is cut to "C:\Programme\" and ends as
    // "C\Programme".
    qsizetype cut = lower.indexOf(QStringLiteral("\\vyk\\"));
    if (cut < 0) {
        // Without a complete "\vyk\" folder, a name that merely begins with "vyk" counts if its
        // backslash lies in the last seven characters: "\vykApp" at the end matches, "\vykTool"
        // does not. With no match at all the whole path is kept.
        cut = lower.indexOf(QStringLiteral("\\vyk"), std::max<qsizetype>(0, lower.size() - 7));
    }
    if (cut >= 0) {
        path.truncate(cut + 1);
    }
    if (path.size() > 1 && path.at(1) == QLatin1Char(':')) {
        path.remove(QLatin1Char(':'));
    }
    if (path.startsWith(QStringLiteral("\\\\"))) {
        path.remove(0, 2);
    } else if (path.startsWith(kBackslash)) {
        // The root of an absolute Unix path names nothing.
        path.remove(0, 1);
    }
    if (path.endsWith(kBackslash)) {
        path.chop(1);
    }
    return path;
}

}  // namespace

// The store's two names are fixed, so all instances share one store and only the root path keeps
// installations apart.
TvykRegistry::TvykRegistry(QString rootPath)
    : m_rootPath(std::move(rootPath)),
      m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("vyk Software"),
                                             QStringLiteral("Registry"))) {}

TvykRegistry::~TvykRegistry() = default;

QString TvykRegistry::BuildRootPath(const QString& APath, const QString& AAppName) {
    // The installation part can be empty, as for "/vyk/app"; the doubled backslash this leaves in
    // the root is collapsed later by ToGroup.
    return WithTrailingBackslash(QStringLiteral("\\Software\\vyk Software\\") +
                                 InstallationPart(APath) + kBackslash + AAppName);
}

std::unique_ptr<TvykRegistry> TvykRegistry::CreateWithApp(const QString& AApplicationName) {
    const TvykTraceScope trace(TvykTrace::Main(), QStringLiteral("CreateWithApp"));
    // canonicalFilePath gives an empty string when the folder does not exist, hence the fallback
    // to the unresolved path.
    QString folder = QFileInfo(vykProgramPaths::ProgramFolder()).canonicalFilePath();
    if (folder.isEmpty()) {
        folder = vykProgramPaths::ProgramFolder();
    }
    return CreateWithPathAppName(folder + QLatin1Char('/'), AApplicationName);
}

std::unique_ptr<TvykRegistry> TvykRegistry::CreateWithPathAppName(const QString& APath,
                                                                  const QString& AAppName) {
    std::unique_ptr<TvykRegistry> registry(new TvykRegistry(BuildRootPath(APath, AAppName)));
    TvykTrace::Main().LogValue(QStringLiteral("vykRegRootPath"), registry->m_rootPath);
    registry->m_currentKey = registry->m_rootPath;
    return registry;
}

void TvykRegistry::VykExpandRegPath(const QString& ASubPath) {
    QString sub = ASubPath;
    while (sub.endsWith(kBackslash)) {
        sub.chop(1);
    }
    m_currentKey = WithTrailingBackslash(WithTrailingBackslash(m_rootPath) + sub);
}

bool TvykRegistry::vykOpenKey(const QString& Key, bool Cancreate) {
    const QString keyPath = WithTrailingBackslash(m_rootPath) + Key;
    if (!Cancreate) {
        // allKeys also lists values in nested groups, so a key counts as existing when only its
        // subkeys hold values. The group must be closed again before returning, because QSettings
        // resolves later keys relative to the open group.
        m_settings->beginGroup(ToGroup(keyPath));
        const bool exists = !m_settings->allKeys().isEmpty();
        m_settings->endGroup();
        if (!exists) {
            return false;
        }
    }
    // Nothing is created in the store here, even with Cancreate; a group comes into being with its
    // first written value. A failed open has already returned and leaves the current key as it
    // was.
    m_currentKey = WithTrailingBackslash(keyPath);
    return true;
}

QString TvykRegistry::SettingsKey(const QString& path, const QString& key) const {
    // ToGroup strips the trailing separator, so exactly one "/" precedes the key even for an empty
    // path. The key itself is not mapped.
    return ToGroup(WithTrailingBackslash(m_rootPath) + path) + QLatin1Char('/') + key;
}

QString TvykRegistry::ReadText(const QString& path, const QString& key, bool& found) const {
    const QVariant value = m_settings->value(SettingsKey(path, key));
    // An invalid variant means a missing value; a stored empty string still counts as found.
    found = value.isValid();
    return value.toString();
}

void TvykRegistry::Write(const QString& path, const QString& key, const QString& text) {
    m_settings->setValue(SettingsKey(path, key), text);
}

std::int32_t TvykRegistry::vykReadInteger(const QString& APfad, const QString& AKey,
                                          std::int32_t ADefault) const {
    bool found = false;
    const QString text = ReadText(APfad, AKey, found);
    bool ok = false;
    const std::int32_t value = text.toInt(&ok);
    // Text that is no number or exceeds 32 bits, such as "2147483648", also gives the default.
    return found && ok ? value : ADefault;
}

bool TvykRegistry::vykReadBool(const QString& APfad, const QString& AKey, bool ADefault) const {
    bool found = false;
    const QString text = ReadText(APfad, AKey, found).trimmed().toLower();
    if (!found) {
        return ADefault;
    }
    if (text == QStringLiteral("true") || text == QStringLiteral("1")) {
        return true;
    }
    if (text == QStringLiteral("false") || text == QStringLiteral("0")) {
        return false;
    }
    // A value that is present but is none of the four accepted words, such as "yes", ends here.
    return ADefault;
}

QDate TvykRegistry::vykReadDate(const QString& APfad, const QString& AKey,
                                const QDate& ADefault) const {
    bool found = false;
    const QDate value = QDate::fromString(ReadText(APfad, AKey, found), Qt::ISODate);
    return found && value.isValid() ? value : ADefault;
}

QDateTime TvykRegistry::vykReadDateTime(const QString& APfad, const QString& AKey,
                                        const QDateTime& ADefault) const {
    bool found = false;
    const QDateTime value = QDateTime::fromString(ReadText(APfad, AKey, found), Qt::ISODateWithMs);
    return found && value.isValid() ? value : ADefault;
}

double TvykRegistry::vykReadFloat(const QString& APfad, const QString& AKey,
                                  double ADefault) const {
    bool found = false;
    QString text = ReadText(APfad, AKey, found);
    // Both decimal signs are accepted: "3,5" is parsed as "3.5".
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    double value = 0.0;
    return found && TvykTypUmwandlungFunction::vykStrToFloatTry(text, value) ? value : ADefault;
}

QString TvykRegistry::vykReadString(const QString& APfad, const QString& AKey,
                                    const QString& ADefault) const {
    bool found = false;
    const QString text = ReadText(APfad, AKey, found);
    return found ? text : ADefault;
}

void TvykRegistry::vykWriteInteger(const QString& APfad, const QString& AKey, std::int32_t AValue) {
    Write(APfad, AKey, QString::number(AValue));
}

void TvykRegistry::vykWriteBool(const QString& APfad, const QString& AKey, bool AValue) {
    Write(APfad, AKey, AValue ? QStringLiteral("true") : QStringLiteral("false"));
}

void TvykRegistry::vykWriteDate(const QString& APfad, const QString& AKey, const QDate& AValue) {
    // An invalid date becomes an empty string, which vykReadDate later answers with its default.
    Write(APfad, AKey, AValue.toString(Qt::ISODate));
}

void TvykRegistry::vykWriteDateTime(const QString& APfad, const QString& AKey,
                                    const QDateTime& AValue) {
    Write(APfad, AKey, AValue.toString(Qt::ISODateWithMs));
}

void TvykRegistry::vykWriteFloat(const QString& APfad, const QString& AKey, double AValue) {
    Write(APfad, AKey, TvykTypUmwandlungFunction::vykFloatToStr(AValue));
}

void TvykRegistry::vykWriteString(const QString& APfad, const QString& AKey,
                                  const QString& AValue) {
    Write(APfad, AKey, AValue);
}

void TvykRegistry::Flush() {
    // sync also takes in changes that other processes have made to the store in the meantime.
    m_settings->sync();
}
