#include "core/MerkInfos.h"

#include "foundation/Trace.h"

namespace {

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

}  // namespace

TMerkInfos::TMerkInfos(const QString& fileName) : m_file(fileName) {}

int TMerkInfos::LastPakIdNr() const {
    return m_file.ReadInteger(kAllgemein, kLastPakIdNr, 0);
}

int TMerkInfos::LastPapdIdNr() const {
    return m_file.ReadInteger(kAllgemein, kLastPapdIdNr, 0);
}

TvykFunctionResult TMerkInfos::WriteLastEtikett(int pakIdNr, int papdIdNr) {
    m_file.WriteInteger(kAllgemein, kLastPakIdNr, pakIdNr);
    m_file.WriteInteger(kAllgemein, kLastPapdIdNr, papdIdNr);
    return Save();
}

bool TMerkInfos::ReadBigBagInfo(int& paIdNr, int& vorgang) const {
    paIdNr = m_file.ReadInteger(kBigBag, kPaIdNr, 0);
    vorgang = m_file.ReadInteger(kBigBag, kVorgang, 0);
    return paIdNr != 0 || vorgang != 0;
}

TvykFunctionResult TMerkInfos::WriteStartBigBagInfos(int paIdNr, int vorgang) {
    m_file.WriteInteger(kBigBag, kPaIdNr, paIdNr);
    m_file.WriteInteger(kBigBag, kVorgang, vorgang);
    return Save();
}

TvykFunctionResult TMerkInfos::WriteClearBigBagInfos() {
    for (const QString& key : {kLagerort, kLzrIdNr, kLbsIdNr, kLpIdNr, kPapIdNr, kGewicht, kTara,
                               kKorrektur, kSchritt, kUngewiss}) {
        m_file.DeleteKey(kBigBag, key);
    }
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

TvykFunctionResult TMerkInfos::WriteBigBagLauf(int paIdNr, int vorgang, const TBigBagDosis& dosis) {
    m_file.WriteInteger(kBigBag, kPaIdNr, paIdNr);
    m_file.WriteInteger(kBigBag, kVorgang, vorgang);
    return WriteBigBagDosis(dosis);
}

TMerkInfos::TBigBagDosis TMerkInfos::ReadBigBagDosis() const {
    TBigBagDosis dosis;
    dosis.Lagerort = m_file.ReadInteger(kBigBag, kLagerort, -1);
    dosis.LzrIdNr = m_file.ReadInteger(kBigBag, kLzrIdNr, 0);
    dosis.LbsIdNr = m_file.ReadInteger(kBigBag, kLbsIdNr, 0);
    dosis.PapIdNr = m_file.ReadInteger(kBigBag, kPapIdNr, 0);
    dosis.Gewicht = m_file.ReadFloat(kBigBag, kGewicht, 0.0);
    dosis.Tara = m_file.ReadFloat(kBigBag, kTara, 0.0);
    dosis.LpIdNr = m_file.ReadInteger(kBigBag, kLpIdNr, 0);
    dosis.Korrektur = m_file.ReadFloat(kBigBag, kKorrektur, 0.0);
    dosis.Schritt = m_file.ReadInteger(kBigBag, kSchritt, 0);
    dosis.Ungewiss = m_file.ReadInteger(kBigBag, kUngewiss, 0) != 0;
    return dosis;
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
