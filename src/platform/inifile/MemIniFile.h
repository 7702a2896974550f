#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// An ini file held in memory: read completely on construction, changed in
// memory, written back whole by UpdateFile. Section and key names compare
// case-insensitively; keys, sections and comment lines that the program does not
// know are kept in their order. Numbers are written with "." and read with "."
// or ",", independent of the locale.
class MemIniFile {
public:
    // A missing or unreadable file gives an empty ini file.
    explicit MemIniFile(QString fileName);

    const QString& FileName() const { return m_fileName; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString& section) const;  // key names

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Decimal integers; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Any non-zero integer is true; anything that is no integer gives the default.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    double ReadFloat(const QString& section, const QString& key, double def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteFloat(const QString& section, const QString& key, double value);

    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

    // Writes the whole file atomically (UTF-8, no byte-order mark). On failure the
    // file on disk is unchanged and ErrorString says why.
    bool UpdateFile();
    const QString& ErrorString() const { return m_error; }

    // Text form of the whole file, as UpdateFile writes it.
    QString ToText() const;
    void SetText(const QString& text);

    static std::optional<double> ParseFloat(const QString& text);
    static QString FormatFloat(double value);

private:
    struct Line {
        QString key;    // empty for comments and blank lines
        QString value;  // the raw line for comments
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    Section& SectionFor(const QString& name);
    const Line* FindLine(const QString& section, const QString& key) const;
    Line* FindLine(const QString& section, const QString& key);

    QString m_fileName;
    QString m_error;
    std::vector<Line> m_preamble;  // lines before the first section
    std::vector<Section> m_sections;
};
