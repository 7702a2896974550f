/*
 * Keeps an ini file in memory as lines before the first header plus a list of sections, each an
 * ordered list of lines. The constructor loads the file through SetText, the typed readers and
 * writers work on the text values in memory, and nothing reaches the disk until UpdateFile writes
 * what ToText builds. Comments, blank lines and other text without a key are stored as lines with
 * an empty key, so they survive a load and save. Section and key names are compared without regard
 * to case.
 */
#include "platform/inifile/MemIniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Ini files from older installations may be in a Windows code page; UTF-8 is
// tried first and Latin-1 taken when the bytes are no valid UTF-8.
QString DecodeFileText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // The error state is known only once all bytes are decoded. Latin-1 maps every byte to a
    // character, so the fallback cannot fail.
    if (utf8.hasError()) {
        return QString::fromLatin1(bytes);
    }
    // A byte order mark left in place would hide a "[" at the start of the first line.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return text;
}

}  // namespace

// A file that cannot be opened leaves the object without sections, so reads return their defaults.
MemIniFile::MemIniFile(QString fileName) : m_fileName(std::move(fileName)) {
    QFile file(m_fileName);
    if (file.open(QIODevice::ReadOnly)) {
        SetText(DecodeFileText(file.readAll()));
    }
}

void MemIniFile::SetText(const QString& text) {
    m_preamble.clear();
    m_sections.clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        // Splitting "a=1\n" gives "a=1" and an empty text. Keeping the latter would add a blank
        // line with each load and save.
        if (i == lines.size() - 1 && line.isEmpty()) {
            break;  // the newline that ends the last line
        }
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            SectionFor(trimmed.mid(1, trimmed.size() - 2).trimmed());
            continue;
        }
        // Lines ahead of the first header go to the preamble. Key lookups don't search it, but
        // ToText writes it back first.
        auto& target = m_sections.empty() ? m_preamble : m_sections.back().lines;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const bool comment =
            trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
        // The first "=" divides key and value: "a = b=c" gives key "a" and value "b=c". A line
        // with no "=" or nothing before it is kept whole under an empty key.
        if (comment || equals <= 0 || line.left(equals).trimmed().isEmpty()) {
            target.push_back({QString(), line});
        } else {
            target.push_back({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
        }
    }
}

// Lines end in a plain LF whatever the loaded text used, and entries come out as "key=value"
// without spaces around the "=".
QString MemIniFile::ToText() const {
    QString text;
    auto appendLines = [&text](const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            text += line.key.isEmpty() ? line.value : line.key + QLatin1Char('=') + line.value;
            text += QLatin1Char('\n');
        }
    };
    appendLines(m_preamble);
    for (const Section& section : m_sections) {
        text += QLatin1Char('[') + section.name + QLatin1String("]\n");
        appendLines(section.lines);
    }
    return text;
}

const MemIniFile::Section* MemIniFile::FindSection(const QString& name) const {
    auto it = std::find_if(m_sections.begin(), m_sections.end(),
                           [&](const Section& s) { return SameName(s.name, name); });
    return it == m_sections.end() ? nullptr : &*it;
}

MemIniFile::Section* MemIniFile::FindSection(const QString& name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

MemIniFile::Line* MemIniFile::FindLine(const QString& section, const QString& key) {
    return const_cast<Line*>(std::as_const(*this).FindLine(section, key));
}

// Adds the section at the end when it is missing. The reference points into the vector, so it
// holds only until a section is added or removed.
MemIniFile::Section& MemIniFile::SectionFor(const QString& name) {
    if (Section* found = FindSection(name)) {
        return *found;
    }
    m_sections.push_back({name, {}});
    return m_sections.back();
}

const MemIniFile::Line* MemIniFile::FindLine(const QString& section, const QString& key) const {
    const Section* found = FindSection(section);
    if (found == nullptr) {
        return nullptr;
    }
    // The first match wins when a key is repeated. Lines with an empty key are skipped, so a
    // comment is never returned as an entry.
    auto it = std::find_if(found->lines.begin(), found->lines.end(), [&](const Line& line) {
        return !line.key.isEmpty() && SameName(line.key, key);
    });
    return it == found->lines.end() ? nullptr : &*it;
}

bool MemIniFile::SectionExists(const QString& section) const {
    return FindSection(section) != nullptr;
}

bool MemIniFile::ValueExists(const QString& section, const QString& key) const {
    return FindLine(section, key) != nullptr;
}

QStringList MemIniFile::ReadSections() const {
    QStringList names;
    for (const Section& section : m_sections) {
        names << section.name;
    }
    return names;
}

QStringList MemIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    if (const Section* found = FindSection(section)) {
        for (const Line& line : found->lines) {
            if (!line.key.isEmpty()) {
                keys << line.key;
            }
        }
    }
    return keys;
}

QString MemIniFile::ReadString(const QString& section, const QString& key,
                               const QString& def) const {
    const Line* line = FindLine(section, key);
    return line == nullptr ? def : line->value;
}

// A missing key reads as an empty text, which fails to convert and so gives the default, just as
// "12x" does.
int MemIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    bool ok = false;
    const int value = ReadString(section, key, QString()).trimmed().toInt(&ok, 10);
    return ok ? value : def;
}

// Any non-zero integer counts as true. Words such as "true" are no integers and give the default.
bool MemIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double MemIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    return ParseFloat(ReadString(section, key, QString())).value_or(def);
}

std::optional<double> MemIniFile::ParseFloat(const QString& text) {
    QString normalised = text.trimmed();
    // "," is taken as the decimal separator only when there is no "." as well, so
    // a thousands separator never silently changes a value.
    if (normalised.contains(QLatin1Char(',')) && normalised.contains(QLatin1Char('.'))) {
        return std::nullopt;
    }
    // "1,5" becomes 1.5, while "1,2,3" becomes "1.2.3" and fails to convert.
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normalised.toDouble(&ok);  // QString::toDouble is locale-free
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString MemIniFile::FormatFloat(double value) {
    // Fifteen significant digits keep 0.1 as "0.1", where seventeen would show binary rounding
    // noise.
    return QString::number(value, 'g', 15);
}

void MemIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // Line breaks would split the entry into lines of their own on the next read.
    QString single = value;
    single.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    // An existing entry keeps its place and the spelling of its key; only the value changes.
    if (Line* line = FindLine(section, key)) {
        line->value = single;
        return;
    }
    Section& target = SectionFor(section);
    // New keys go after the last key of the section, before trailing blank lines.
    auto insertAt = target.lines.end();
    // With the lines "a=1", "; note", "" and "", insertAt steps back twice and the new key lands
    // right after the note. An entry with an empty value still has a key and stops the walk.
    while (insertAt != target.lines.begin() && std::prev(insertAt)->key.isEmpty() &&
           std::prev(insertAt)->value.trimmed().isEmpty()) {
        --insertAt;
    }
    target.lines.insert(insertAt, {key, single});
}

void MemIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void MemIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void MemIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    WriteString(section, key, FormatFloat(value));
}

void MemIniFile::DeleteKey(const QString& section, const QString& key) {
    if (Section* found = FindSection(section)) {
        auto& lines = found->lines;
        // Removes every line with this key, because a repeated one left behind would become the
        // value that FindLine returns.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const Line& line) {
                                       return !line.key.isEmpty() && SameName(line.key, key);
                                   }),
                    lines.end());
    }
}

void MemIniFile::EraseSection(const QString& section) {
    m_sections.erase(std::remove_if(m_sections.begin(), m_sections.end(),
                                    [&](const Section& s) { return SameName(s.name, section); }),
                     m_sections.end());
}

bool MemIniFile::UpdateFile() {
    QSaveFile file(m_fileName);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure at
    // any of the three steps leaves the old file as it was. The text is written as UTF-8 even if
    // it was read as Latin-1.
    if (!file.open(QIODevice::WriteOnly) || file.write(ToText().toUtf8()) < 0 || !file.commit()) {
        m_error = file.errorString();
        return false;
    }
    m_error.clear();
    return true;
}
