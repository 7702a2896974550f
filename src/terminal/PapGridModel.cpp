#include "terminal/PapGridModel.h"

#include "platform/memtable/MemTable.h"
#include "terminal/ScanRules.h"

namespace {

struct TSpalte {
    const char* Caption;
    const char* Field;
    bool Menge;  // quantity with the article unit
};

const TSpalte kSpalten[] = {
    {"Pos", "pap_pos", false},
    {"Artikel-Nr", "pap_artnr", false},
    {"Artikelbezeichnung", "artbez", false},
    {"LP-Kz", "lp_kz", false},
    {"Menge", "menge_wiegung", true},
    {"Abgewogen", "papd_menge", true},
    {"Verbleibend", "menge_wiegung_offen", true},
    {"Merkm.", "artmerkmal", false},
};
constexpr int kSpaltenAnzahl = int(std::size(kSpalten));

}  // namespace

TPapGridModel::TPapGridModel(QObject* AParent) : QAbstractTableModel(AParent) {}

void TPapGridModel::SetTable(TvykMemTable* ATable) {
    if (m_table == ATable) {
        return;
    }
    if (m_table) {
        disconnect(m_table, nullptr, this, nullptr);
    }
    m_table = ATable;
    if (m_table) {
        connect(m_table, &TvykMemTable::DataSetChanged, this, &TPapGridModel::Reread);
        connect(m_table, &TvykMemTable::RecordChanged, this, &TPapGridModel::Reread);
    }
    Reread();
}

void TPapGridModel::Reread() {
    if (m_reading) {
        return;  // our own walk over the table
    }
    m_reading = true;
    beginResetModel();
    m_rows.clear();
    if (m_table && m_table->Active()) {
        const int recNo = m_table->RecNo();
        m_table->DisableControls();
        for (m_table->First(); !m_table->Eof(); m_table->Next()) {
            const TvykRecordRef row = m_table->CurrentRecord();
            const QString einh = row.Value(QStringLiteral("art_einh")).toString();
            QStringList texts;
            for (const TSpalte& spalte : kSpalten) {
                const QVariant value = row.Value(QString::fromLatin1(spalte.Field));
                texts << (spalte.Menge ? FormatMenge(value.toDouble()) + QLatin1Char(' ') + einh
                                       : value.toString());
            }
            m_rows << texts;
        }
        if (recNo > 0) {
            m_table->SetRecNo(recNo);
        }
        m_table->EnableControls();
    }
    endResetModel();
    m_reading = false;
}

int TPapGridModel::rowCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : int(m_rows.size());
}

int TPapGridModel::columnCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : kSpaltenAnzahl;
}

QVariant TPapGridModel::data(const QModelIndex& AIndex, int ARole) const {
    if (!AIndex.isValid() || AIndex.row() >= m_rows.size()) {
        return {};
    }
    if (ARole == Qt::DisplayRole) {
        return m_rows.at(AIndex.row()).at(AIndex.column());
    }
    if (ARole == Qt::TextAlignmentRole && kSpalten[AIndex.column()].Menge) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant TPapGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && ASection >= 0 &&
        ASection < kSpaltenAnzahl) {
        return QString::fromUtf8(kSpalten[ASection].Caption);
    }
    return {};
}
