/*
 * Keeps the terminal's working notes in one in-memory ini file and writes that file out as a whole
 * after each change. The readers take their values from memory, with a default for a missing key.
 * The writers first set or delete keys in memory and then end in Save, so the keys changed by one
 * call reach the disk together. Save does not roll back: after a failure the new values stay in
 * memory, the readers return them, and the next save carries them along. The clearing methods skip
 * the save when their section does not exist.
 */
#include "core/MerkInfos.h"

#include "foundation/Trace.h"

namespace {

// These section and key names are the format on disk. After a renaming, notes written under the
// old name read as their defaults, so an unfinished run or an open booking would seem not to
// exist.
const QString kAllgemein = QStringLiteral("Allgemein");
const QString kBigBag = QStringLiteral("BigBag");
const QString kLastPakIdNr = QStringLiteral("LastPakIdNr");
const QString kLastPapdIdNr = QStringLiteral("LastPapdIdNr");
const QString kPaIdNr = QStringLiteral("PaIdNr");
const QString kVorgang = QStringLiteral("Vorgang");
const QString kLagerort = QStringLiteral("Lagerort");
const QString kLzrIdNr = QStringLiteral("LzrIdNr");
const QString kLbsIdNr = QStringLiteral("LbsIdNr");
const QString kPapIdNr = QStringLiteral("PapIdNr");
const QString kGewicht = QStringLiteral("Gewicht");
const QString kTara = QStringLiteral("Tara");
const QString kLpIdNr = QStringLiteral("LpIdNr");
const QString kKorrektur = QStringLiteral("Korrektur");
const QString kSchritt = QStringLiteral("Schritt");
const QString kUngewiss = QStringLiteral("Ungewiss");
const QString kOffeneSpeicherung = QStringLiteral("OffeneSpeicherung");
const QString kOffeneBuchung = QStringLiteral("OffeneBuchung");
// Belongs to section "OffeneBuchung" and is a different key from "PaIdNr", which notes the order
// of the BigBag run.
const QString kPakIdNr = QStringLiteral("PakIdNr");
const QString kZugang = QStringLiteral("Zugang");
const QString kUngewisseBuchungen = QStringLiteral("UngewisseBuchungen");
const QString kAuftraege = QStringLiteral("Auftraege");
const QString kAufgegeben = QStringLiteral("Aufgegeben");
const QString kHinweis = QStringLiteral("Hinweis_%1");

}  // namespace

TMerkInfos::TMerkInfos(const QString& fileName) : m_file(fileName) {}

int TMerkInfos::LastPakIdNr() const {
    return m_file.ReadInteger(kAllgemein, kLastPakIdNr, 0);
}

int TMerkInfos::LastPapdIdNr() const {
    return m_file.ReadInteger(kAllgemein, kLastPapdIdNr, 0);
}

// Both numbers are set before the single save, so the file does not end up with the new value of
// one beside the old value of the other.
TvykFunctionResult TMerkInfos::WriteLastEtikett(int pakIdNr, int papdIdNr) {
    m_file.WriteInteger(kAllgemein, kLastPakIdNr, pakIdNr);
    m_file.WriteInteger(kAllgemein, kLastPapdIdNr, papdIdNr);
    return Save();
}

bool TMerkInfos::ReadBigBagInfo(int& paIdNr, int& vorgang) const {
    paIdNr = m_file.ReadInteger(kBigBag, kPaIdNr, 0);
    vorgang = m_file.ReadInteger(kBigBag, kVorgang, 0);
    // One non-zero value is enough: order 0 with sub-mode 2 still counts as a started run. Both
    // output parameters are overwritten in either case, with 0 where nothing is noted.
    return paIdNr != 0 || vorgang != 0;
}

TvykFunctionResult TMerkInfos::WriteStartBigBagInfos(int paIdNr, int vorgang) {
    m_file.WriteInteger(kBigBag, kPaIdNr, paIdNr);
    m_file.WriteInteger(kBigBag, kVorgang, vorgang);
    return Save();
}

TvykFunctionResult TMerkInfos::WriteClearBigBagInfos() {
    // Deleting the keys, instead of writing zeros, lets ReadBigBagDosis return its own defaults,
    // above all -1 for the storage place. A field added to TBigBagDosis needs its key here as well
    // as in the write and read methods, or its old value would pass into the next run.
    for (const QString& key : {kLagerort, kLzrIdNr, kLbsIdNr, kLpIdNr, kPapIdNr, kGewicht, kTara,
                               kKorrektur, kSchritt, kUngewiss}) {
        m_file.DeleteKey(kBigBag, key);
    }
    // Zero for both values makes ReadBigBagInfo return false. The save inside this call also
    // writes out the deletions above.
    return WriteStartBigBagInfos(0, 0);
}

TvykFunctionResult TMerkInfos::WriteBigBagDosis(const TBigBagDosis& dosis) {
    m_file.WriteInteger(kBigBag, kLagerort, dosis.Lagerort);
    m_file.WriteInteger(kBigBag, kLzrIdNr, dosis.LzrIdNr);
    m_file.WriteInteger(kBigBag, kLbsIdNr, dosis.LbsIdNr);
    m_file.WriteInteger(kBigBag, kPapIdNr, dosis.PapIdNr);
    m_file.WriteFloat(kBigBag, kGewicht, dosis.Gewicht);
    m_file.WriteFloat(kBigBag, kTara, dosis.Tara);
    m_file.WriteInteger(kBigBag, kLpIdNr, dosis.LpIdNr);
    m_file.WriteFloat(kBigBag, kKorrektur, dosis.Korrektur);
    m_file.WriteInteger(kBigBag, kSchritt, dosis.Schritt);
    m_file.WriteInteger(kBigBag, kUngewiss, dosis.Ungewiss ? 1 : 0);
    return Save();
}

// Order and sub-mode are only set in memory here; the save in WriteBigBagDosis writes them with
// the dose. Two separate saves could leave the new order on disk beside the dose of the previous
// run.
TvykFunctionResult TMerkInfos::WriteBigBagLauf(int paIdNr, int vorgang, const TBigBagDosis& dosis) {
    m_file.WriteInteger(kBigBag, kPaIdNr, paIdNr);
    m_file.WriteInteger(kBigBag, kVorgang, vorgang);
    return WriteBigBagDosis(dosis);
}

TMerkInfos::TBigBagDosis TMerkInfos::ReadBigBagDosis() const {
    TBigBagDosis dosis;
    // The default is -1 because 0 is a real storage place ("Lagerort_0"); a missing key must not
    // point to it.
    dosis.Lagerort = m_file.ReadInteger(kBigBag, kLagerort, -1);
    dosis.LzrIdNr = m_file.ReadInteger(kBigBag, kLzrIdNr, 0);
    dosis.LbsIdNr = m_file.ReadInteger(kBigBag, kLbsIdNr, 0);
    dosis.PapIdNr = m_file.ReadInteger(kBigBag, kPapIdNr, 0);
    dosis.Gewicht = m_file.ReadFloat(kBigBag, kGewicht, 0.0);
    dosis.Tara = m_file.ReadFloat(kBigBag, kTara, 0.0);
    dosis.LpIdNr = m_file.ReadInteger(kBigBag, kLpIdNr, 0);
    dosis.Korrektur = m_file.ReadFloat(kBigBag, kKorrektur, 0.0);
    dosis.Schritt = m_file.ReadInteger(kBigBag, kSchritt, 0);
    // Written as 1 or 0, but any non-zero number reads as true.
    dosis.Ungewiss = m_file.ReadInteger(kBigBag, kUngewiss, 0) != 0;
    return dosis;
}

TvykFunctionResult TMerkInfos::WriteOffeneSpeicherung(const TSpeicherVersuch& versuch) {
    versuch.Schreiben(m_file, kOffeneSpeicherung);
    return Save();
}

std::optional<TSpeicherVersuch> TMerkInfos::ReadOffeneSpeicherung(std::int64_t steadyNowMs,
                                                                  const QDateTime& wallNow) const {
    return TSpeicherVersuch::Lesen(m_file, kOffeneSpeicherung, steadyNowMs, wallNow);
}

bool TMerkInfos::OffeneSpeicherungUnlesbar(std::int64_t steadyNowMs,
                                           const QDateTime& wallNow) const {
    // True only if the section holds at least one key and still yields no attempt. A missing or
    // empty section means that nothing is open, not that a note is damaged.
    return m_file.SectionExists(kOffeneSpeicherung) &&
           !m_file.ReadSection(kOffeneSpeicherung).isEmpty() &&
           !ReadOffeneSpeicherung(steadyNowMs, wallNow);
}

TvykFunctionResult TMerkInfos::ClearOffeneSpeicherung() {
    // With no section there is nothing to erase, so the call succeeds without touching the disk
    // and cannot fail on a write error.
    if (!m_file.SectionExists(kOffeneSpeicherung)) {
        return TvykFunctionResult::Ok();
    }
    m_file.EraseSection(kOffeneSpeicherung);
    return Save();
}

TvykFunctionResult TMerkInfos::WriteOffeneBuchung(int pakIdNr, bool zugang) {
    m_file.WriteInteger(kOffeneBuchung, kPakIdNr, pakIdNr);
    m_file.WriteInteger(kOffeneBuchung, kZugang, zugang ? 1 : 0);
    return Save();
}

bool TMerkInfos::ReadOffeneBuchung(int& pakIdNr, bool& zugang) const {
    pakIdNr = m_file.ReadInteger(kOffeneBuchung, kPakIdNr, 0);
    zugang = m_file.ReadInteger(kOffeneBuchung, kZugang, 0) != 0;
    // Zero and negative numbers count as no order, so WriteOffeneBuchung needs a positive pakIdNr
    // for its note to be found again.
    return pakIdNr > 0;
}

TvykFunctionResult TMerkInfos::ClearOffeneBuchung() {
    if (!m_file.SectionExists(kOffeneBuchung)) {
        return TvykFunctionResult::Ok();
    }
    m_file.EraseSection(kOffeneBuchung);
    return Save();
}

// The list passed in replaces the stored one; it is not added to it. A caller that wants to add an
// order has to read the list, append and write it back.
TvykFunctionResult TMerkInfos::WriteUngewisseBuchungen(const QList<int>& pakIdNrs) {
    // An empty list with no section on record changes nothing, so no save is made.
    if (pakIdNrs.isEmpty() && !m_file.SectionExists(kUngewisseBuchungen)) {
        return TvykFunctionResult::Ok();
    }
    QStringList texte;
    for (const int pakIdNr : pakIdNrs) {
        texte.append(QString::number(pakIdNr));
    }
    if (texte.isEmpty()) {
        // An empty list removes the section instead of storing an empty value, so that the check
        // above can skip the save next time.
        m_file.EraseSection(kUngewisseBuchungen);
    } else {
        // The orders 5002 and 5003 are stored as the one value "5002,5003".
        m_file.WriteString(kUngewisseBuchungen, kAuftraege, texte.join(QLatin1Char(',')));
    }
    return Save();
}

QList<int> TMerkInfos::ReadUngewisseBuchungen() const {
    QList<int> pakIdNrs;
    // A missing key reads as an empty text, which splits into no parts and so gives an empty list.
    const QStringList texte = m_file.ReadString(kUngewisseBuchungen, kAuftraege, QString())
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& text : texte) {
        bool ok = false;
        const int pakIdNr = text.trimmed().toInt(&ok);
        // Parts that are not positive whole numbers are dropped without an error: "5002, x,0,5003"
        // gives 5002 and 5003.
        if (ok && pakIdNr > 0) {
            pakIdNrs.append(pakIdNr);
        }
    }
    return pakIdNrs;
}

TvykFunctionResult TMerkInfos::AddAufgegeben(const QString& text) {
    // The notes are numbered from 1 without gaps, so the count plus one is the next free number:
    // after Hinweis_1 and Hinweis_2 comes Hinweis_3.
    const int nummer = static_cast<int>(ReadAufgegebene().size()) + 1;
    // One line per key: a line break would end the value.
    QString zeile = text;
    // The pair is replaced before the single line feed, so "A\r\nB" becomes "A B" with one space
    // and no carriage return left behind.
    zeile.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_file.WriteString(kAufgegeben, kHinweis.arg(nummer), zeile);
    return Save();
}

QStringList TMerkInfos::ReadAufgegebene() const {
    QStringList texte;
    // Reading stops at the first missing number. Deleting a single note from the middle would hide
    // those after it and make AddAufgegeben overwrite one of them; ClearAufgegebene therefore
    // erases the whole section.
    for (int nummer = 1; m_file.ValueExists(kAufgegeben, kHinweis.arg(nummer)); ++nummer) {
        texte.append(m_file.ReadString(kAufgegeben, kHinweis.arg(nummer), QString()));
    }
    return texte;
}

TvykFunctionResult TMerkInfos::ClearAufgegebene() {
    if (!m_file.SectionExists(kAufgegeben)) {
        return TvykFunctionResult::Ok();
    }
    m_file.EraseSection(kAufgegeben);
    return Save();
}

TvykFunctionResult TMerkInfos::Save() {
    if (m_file.UpdateFile()) {
        return TvykFunctionResult::Ok();
    }
    const QString text =
        QStringLiteral("Die Arbeitsnotizen \"%1\" konnten nicht gespeichert werden: %2")
            .arg(m_file.FileName(), m_file.ErrorString());
    TvykTrace::Main().LogError(text);
    return TvykFunctionResult::Failed(text);
}
