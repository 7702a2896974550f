#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

class QSettings;

// Per-user settings store. Every value lives below one root key built from the
// maker's key, the folder the program is installed in and an application name,
// so two installations of one program keep separate settings. The store is
// QSettings in its native format under the user's config folder; key paths use
// "\" as in the registry and are mapped to QSettings groups.
class TvykRegistry {
public:
    // The root for the running program's folder (symbolic links resolved).
    static std::unique_ptr<TvykRegistry> CreateWithApp(const QString& AApplicationName);
    static std::unique_ptr<TvykRegistry> CreateWithPathAppName(const QString& APath,
                                                               const QString& AAppName);
    ~TvykRegistry();
    TvykRegistry(const TvykRegistry&) = delete;
    TvykRegistry& operator=(const TvykRegistry&) = delete;

    // The root key path for a program folder, with a trailing backslash, e.g.
    // "\Software\vyk Software\C\Programme\vykKalvio\".
    static QString BuildRootPath(const QString& APath, const QString& AAppName);

    QString HauptKey() const { return m_rootPath; }
    void SetHauptKey(const QString& ARootPath) { m_rootPath = ARootPath; }

    // Makes root + ASubPath the current key.
    void VykExpandRegPath(const QString& ASubPath);
    QString CurrentKey() const { return m_currentKey; }
    // Makes root + Key the current key; without Cancreate only when it holds values.
    bool vykOpenKey(const QString& Key, bool Cancreate);

    // Readers return ADefault when the value is missing or cannot be read as the type.
    std::int32_t vykReadInteger(const QString& APfad, const QString& AKey,
                                std::int32_t ADefault) const;
    bool vykReadBool(const QString& APfad, const QString& AKey, bool ADefault) const;
    QDate vykReadDate(const QString& APfad, const QString& AKey, const QDate& ADefault) const;
    QDateTime vykReadDateTime(const QString& APfad, const QString& AKey,
                              const QDateTime& ADefault) const;
    double vykReadFloat(const QString& APfad, const QString& AKey, double ADefault) const;
    QString vykReadString(const QString& APfad, const QString& AKey, const QString& ADefault) const;

    void vykWriteInteger(const QString& APfad, const QString& AKey, std::int32_t AValue);
    void vykWriteBool(const QString& APfad, const QString& AKey, bool AValue);
    void vykWriteDate(const QString& APfad, const QString& AKey, const QDate& AValue);
    void vykWriteDateTime(const QString& APfad, const QString& AKey, const QDateTime& AValue);
    void vykWriteFloat(const QString& APfad, const QString& AKey, double AValue);
    void vykWriteString(const QString& APfad, const QString& AKey, const QString& AValue);

    // Writes pending changes to the store (also done on destruction).
    void Flush();

private:
    explicit TvykRegistry(QString rootPath);
    QString SettingsKey(const QString& path, const QString& key) const;
    QString ReadText(const QString& path, const QString& key, bool& found) const;
    void Write(const QString& path, const QString& key, const QString& text);

    QString m_rootPath;
    QString m_currentKey;
    std::unique_ptr<QSettings> m_settings;
};
