/*
 * Loads the stock batches of one goods-receipt reference and works out from them the free
 * quantities, the oldest batch and the batch to book from. The server's rows land in a detail
 * table; a second table attached to it shows only the usable ones through a filter. Load first
 * sums over the detail rows, then sets the filter, then takes the ids of the first row left.
 * AddFilter may narrow that view afterwards and seeks the oldest batch and the first row again,
 * while the summed quantities stay as Load left them.
 */
#include "core/LbsListe.h"

#include "core/DatasetColumns.h"
#include "foundation/Consts.h"
#include "foundation/Trace.h"
#include "foundation/TypUmwandlung.h"
#include "platform/memtable/MemTable.h"

#include <QRegularExpression>

#include <optional>

namespace {

const QString kLoIdNr = LbsColumns::lp_lo_idnr;
const QString kLzrIdNr = LbsColumns::lbs_lzr_idnr;
const QString kLpIdNr = LbsColumns::lbe_lp_idnr;

// A null or non-numeric field reads as 0, so a missing id compares like id 0.
std::int32_t IntegerOf(const TvykRecordRef& ARow, const QString& AFieldName) {
    return static_cast<std::int32_t>(ARow.Value(AFieldName).toLongLong());
}

// The store ids of a restriction "lp_lo_idnr = <id> OR lp_lo_idnr = <id> ...", or
// nothing when the text has another form.
std::optional<QList<std::int32_t>> StoreIdsOf(const QString& ARestriction) {
    // The anchors make a part match as a whole or not at all. Nine digits at most keep the later
    // toInt in range, since 999999999 fits 32 bits. A minus sign passes here;
    // MakeRestrictionZusatz drops such ids.
    static const QRegularExpression term(
        QStringLiteral("^\\s*lp_lo_idnr\\s*=\\s*(-?[0-9]{1,9})\\s*$"));
    QList<std::int32_t> ids;
    for (const QString& part : ARestriction.split(QStringLiteral(" OR "))) {
        const QRegularExpressionMatch match = term.match(part);
        if (!match.hasMatch()) {
            // One malformed part rejects the whole text, so a restriction is never applied in
            // part. A lower-case "or" also ends here, because the split looks for " OR " exactly.
            return std::nullopt;
        }
        ids << match.captured(1).toInt();
    }
    return ids;
}

// The rows of a table as text for the trace: the field names, then one line per row.
QString TableText(const TvykMemTable& ATable) {
    QStringList lines;
    QStringList names;
    for (const TvykFieldDef& def : ATable.FieldDefs()) {
        names << def.Name;
    }
    lines << names.join(QLatin1Char(';'));
    ATable.ForEachRecord([&](const TvykRecordRef& row) {
        QStringList values;
        for (const QString& name : names) {
            values << row.Value(name).toString();
        }
        lines << values.join(QLatin1Char(';'));
    });
    return lines.join(QLatin1Char('\n'));
}

// Packing size of the article's position in the position table (0 when none);
// read without moving the table's cursor, which the positions view follows.
double PackingSizeOf(const TvykMemTable& AdsPap, const QString& AArtikelNr) {
    // An optional marks that a position was found, so the first match counts even when its size is
    // 0 and later positions of the same article are ignored.
    std::optional<double> packingSize;
    AdsPap.ForEachRecord([&](const TvykRecordRef& row) {
        // A null article number reads as empty text; the null test keeps such a row from matching
        // an empty AArtikelNr.
        if (!packingSize && row.Value(PapColumns::pap_artnr).toString() == AArtikelNr &&
            !row.IsNull(PapColumns::pap_artnr)) {
            packingSize = row.Value(PapColumns::al_bests).toDouble();
        }
    });
    return packingSize.value_or(0.0);
}

}  // namespace

TvykLbsListe::TvykLbsListe(QObject* AOwner, const QString& AHost, const QString& AMandant,
                           const QString& AWaagenName, const QString& ARestriction,
                           std::int32_t AUserId, std::int32_t ALoIdNrB, std::int32_t ALoIdNrC)
    : TAppServerDataList(AOwner, AHost, AMandant, AWaagenName, AUserId),
      FLoIdNr_B(ALoIdNrB),
      FLoIdNr_C(ALoIdNrC),
      FdsLbs(new TvykMemTable(this)),
      FdsLbsDetail(new TvykMemTable(this)) {
    FdsLbs->setObjectName(QStringLiteral("dsLbs"));
    FdsLbsDetail->setObjectName(QStringLiteral("dsLbsDetail"));
    FdsLbs->AttachTo(*FdsLbsDetail);
    // The restriction goes to the server: it is rebuilt from the store ids it names,
    // so nothing but integers reaches the server's query.
    if (!ARestriction.trimmed().isEmpty()) {
        // Ids of 0 or below vanish in the rebuild: "lp_lo_idnr = 2 OR lp_lo_idnr = 0" becomes
        // "lp_lo_idnr = 2". If none remains, the list works as if no further stores were given.
        if (const auto ids = StoreIdsOf(ARestriction)) {
            FsRestrictionZusatz = MakeRestrictionZusatz(*ids);
        } else {
            // The object stays usable after a rejected text: the extra restriction is empty, and
            // Load then asks for the issuing store alone.
            Trace().LogError(QStringLiteral("TvykLbsListe: Lagerort-Einschränkung verworfen: ") +
                             ARestriction);
        }
    }
}

TvykLbsListe::~TvykLbsListe() {
    // The attached view closes before the table it draws its rows from, in the same order as in
    // Load.
    FdsLbs->Close();
    FdsLbsDetail->Close();
}

QString TvykLbsListe::MakeRestrictionZusatz(const QList<std::int32_t>& ALoIdNrs) {
    QStringList terms;
    for (std::int32_t id : ALoIdNrs) {
        if (id > 0) {
            terms << QStringLiteral("lp_lo_idnr = ") + QString::number(id);
        }
    }
    return terms.join(QStringLiteral(" OR "));
}

// The result is negative when menge_kom exceeds menge_lbs_fv: 20 minus 25 gives -5. Callers that
// want available stock therefore test for more than 0.
double TvykLbsListe::FreieMenge(const TvykRecordRef& ARow) {
    return ARow.Value(LbsColumns::menge_lbs_fv).toDouble() -
           ARow.Value(LbsColumns::menge_kom).toDouble();
}

void TvykLbsListe::ResetFigures() {
    FLzrIdNr = 0;
    FLbsIdNr = 0;
    FMengeFV = 0.0;
    FMengeFV_B = 0.0;
    FMengeFV_C = 0.0;
    FMengeFV_LzrGesamt = 0.0;
    FChargenDatumMin = QDate();
    FCharegeDatumMinLzr = 0;
    FLpKz.clear();
    FArtikelNr = VYK_EMPTY_STR;
}

// One step of a running minimum; the caller resets the date and reference before a new search. Of
// equal dates the first row wins. While no date is held, an undated row passes too: it sets the
// reference and leaves the date null until a dated row replaces both. Once a date is held, undated
// rows are ignored.
void TvykLbsListe::OldestBatchStep(const TvykRecordRef& ARow) {
    const QDate datum = ARow.Value(LbsColumns::lew_datum).toDate();
    if (FChargenDatumMin.isNull() || (datum.isValid() && datum < FChargenDatumMin)) {
        FChargenDatumMin = datum;
        FCharegeDatumMinLzr = IntegerOf(ARow, kLzrIdNr);
    }
}

// The order matters: the article number must be known before the packing size is looked up, and
// the sums come before the filter because setting the filter may replace the oldest batch they
// found.
bool TvykLbsListe::Load(std::int32_t ALzrIdNr, std::int32_t ALoIdNr, std::int32_t ALpIdNr,
                        TvykMemTable* AdsPap, bool AFilterStklg) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykLbsListe.Load"));
    ResetFigures();
    std::optional<TvykDisableControlsGuard> quiet;  // the views see only the finished load
    if (FdsLbs->Active()) {
        quiet.emplace(*FdsLbs);
    }
    // For store 1 with further stores 2 and 3 this becomes "(lp_lo_idnr = 1 OR (lp_lo_idnr = 2 OR
    // lp_lo_idnr = 3))".
    QString restriction = QStringLiteral("lp_lo_idnr = ") + QString::number(ALoIdNr);
    if (!FsRestrictionZusatz.isEmpty()) {
        restriction = QStringLiteral("(") + restriction + QStringLiteral(" OR (") +
                      FsRestrictionZusatz + QStringLiteral("))");
    }
    FdsLbs->Close();
    FdsLbsDetail->Close();
    // The previous reference's filter goes before the query, so after a failed load FilterText is
    // empty and does not describe old data.
    FFilter = {};
    FFilter.ApplyTo(*FdsLbs);

    TvykCmdParamList params;
    params.Add(QStringLiteral("LzrIdnr"), ALzrIdNr);
    params.Add(QStringLiteral("Restriction"), restriction);
    const bool success = DoAppServerCmdToDataSet(QStringLiteral("GetLagerbestandDetail"),
                                                 TvykASCmdType::ctXml, params, FdsLbsDetail);
    if (success) {
        FLzrIdNr = ALzrIdNr;
        FdsLbsDetail->First();
        FArtikelNr = FdsLbsDetail->CurrentRecord().Value(LbsColumns::lew_artnr).toString();
        // With further stores configured, ALpIdNr has no influence on the sums; it then narrows
        // only the usable batches.
        if (!FsRestrictionZusatz.isEmpty()) {
            SumWithStoreRestriction(ALzrIdNr, ALoIdNr);
        } else {
            SumWithoutStoreRestriction(ALzrIdNr, ALoIdNr, ALpIdNr);
        }
        FdsLbs->Open();
        SetUsableBatchFilter(ALzrIdNr, ALoIdNr, ALpIdNr, AdsPap, AFilterStklg);
        TakeFirstUsableBatch();
    } else {
        DiscardFailedLoad(*FdsLbsDetail, QStringLiteral("TvykLbsListe.Load"));
        FdsLbsDetail->Close();
    }
    return success;
}

// The first row of the reference in the issuing store fixes the place. If its rows hold 30 at
// place 5, 20 at place 6 and 10 at place 5, FMengeFV becomes 40 and FMengeFV_LzrGesamt 60. The
// sums for the two configured stores take in rows of any reference, and so does the search for the
// oldest batch.
void TvykLbsListe::SumWithStoreRestriction(std::int32_t ALzrIdNr, std::int32_t ALoIdNr) {
    std::optional<std::int32_t> place;  // the first place of the reference in the issuing store
    FdsLbsDetail->ForEachRecord([&](const TvykRecordRef& row) {
        const double free = FreieMenge(row);
        // Only the search for the oldest batch skips rows without free stock; the sums below
        // include negative amounts as well.
        if (free > 0) {
            OldestBatchStep(row);
        }
        const std::int32_t store = IntegerOf(row, kLoIdNr);
        if (store == FLoIdNr_B) {
            FMengeFV_B += free;
        }
        if (store == FLoIdNr_C) {
            FMengeFV_C += free;
        }
        if (store == ALoIdNr && IntegerOf(row, kLzrIdNr) == ALzrIdNr) {
            if (!place) {
                place = IntegerOf(row, kLpIdNr);
                FLpKz = row.Value(LbsColumns::lp_kz).toString();
            }
            FMengeFV_LzrGesamt += free;
            if (IntegerOf(row, kLpIdNr) == *place) {
                FMengeFV += free;
            }
        }
    });
}

// With a place given, FMengeFV covers that place and FMengeFV_LzrGesamt the reference's whole
// stock in the store: 30 at place 5 and 20 at place 6 give 30 and 50 for place 5. Without a place,
// FMengeFV covers all places and FMengeFV_LzrGesamt stays 0.
void TvykLbsListe::SumWithoutStoreRestriction(std::int32_t ALzrIdNr, std::int32_t ALoIdNr,
                                              std::int32_t ALpIdNr) {
    FdsLbsDetail->ForEachRecord([&](const TvykRecordRef& row) {
        double free = FreieMenge(row);
        if (ALpIdNr > 0) {
            if (IntegerOf(row, kLoIdNr) == ALoIdNr && IntegerOf(row, kLzrIdNr) == ALzrIdNr) {
                FMengeFV_LzrGesamt += free;
            }
            if (IntegerOf(row, kLpIdNr) == ALpIdNr) {
                FLpKz = row.Value(LbsColumns::lp_kz).toString();
            } else {
                // Zeroing the amount takes a row at another place out of both the oldest-batch
                // search and FMengeFV. It has to follow the addition to the overall sum, which
                // still counts that row.
                free = 0.0;
            }
        }
        if (free > 0) {
            OldestBatchStep(row);
        }
        // The free stock of the scanned batch: the server also lists other lots of
        // the article (for the oldest-batch check), which are not this batch's stock.
        if (IntegerOf(row, kLoIdNr) == ALoIdNr && IntegerOf(row, kLzrIdNr) == ALzrIdNr) {
            FMengeFV += free;
        }
    });
}

// Builds each condition twice, as text for the trace and as a predicate that tests the rows; a
// change to one needs the same change in the other.
void TvykLbsListe::SetUsableBatchFilter(std::int32_t ALzrIdNr, std::int32_t ALoIdNr,
                                        std::int32_t ALpIdNr, TvykMemTable* AdsPap,
                                        bool AFilterStklg) {
    TvykRowFilter filter = TvykRowFilter::IntegerEquals(kLoIdNr, ALoIdNr)
                               .And(TvykRowFilter::IntegerEquals(kLzrIdNr, ALzrIdNr));
    if (ALpIdNr > 0) {
        filter = filter.And(TvykRowFilter::IntegerEquals(kLpIdNr, ALpIdNr));
    }
    // Without an article, a position table or a matching position the size is 0, and any batch
    // with free stock is then usable.
    const double packingSize = (FArtikelNr != VYK_EMPTY_STR && AdsPap != nullptr)
                                   ? PackingSizeOf(*AdsPap, FArtikelNr)
                                   : 0.0;
    TvykRowFilter quantity;
    if (packingSize > 0) {
        // Only batches whose free quantity fills a whole container are usable.
        quantity.Text = QStringLiteral("(menge_lbs_fv - menge_kom >= ") +
                        TvykTypUmwandlungFunction::vykFloatToStr(packingSize) + QLatin1Char(')');
        // The size is captured by value because the predicate lives on in FFilter after this
        // method has returned.
        quantity.Predicate = [packingSize](const TvykRecordRef& row) {
            return FreieMenge(row) >= packingSize;
        };
        // Replaces the oldest batch found while summing. The test compares the quantity before
        // deducting menge_kom: with a packing size of 500, a batch of 700 with 300 committed
        // counts here although its free 400 make it unusable. The search runs over the detail
        // rows, so other stores and references take part.
        if (AFilterStklg) {
            FChargenDatumMin = QDate();
            FCharegeDatumMinLzr = 0;
            FdsLbsDetail->ForEachRecord([&](const TvykRecordRef& row) {
                if (row.Value(LbsColumns::menge_lbs_fv).toDouble() >= packingSize &&
                    FreieMenge(row) > 0) {
                    OldestBatchStep(row);
                }
            });
        }
    } else {
        quantity.Text = QStringLiteral("(menge_lbs_fv - menge_kom > 0)");
        quantity.Predicate = [](const TvykRecordRef& row) { return FreieMenge(row) > 0; };
    }
    FFilter = filter.And(quantity);
    FFilter.ApplyTo(*FdsLbs);
    const TvykTraceChannel& trace = TvykTrace::Main();
    // Both tables are turned into text on each successful load, so the trace shows the rows before
    // and after filtering at a cost that grows with the stock list.
    trace.LogText(QStringLiteral("FdsLbsDetail"), TableText(*FdsLbsDetail));
    trace.LogText(QStringLiteral("FdsLbs"), TableText(*FdsLbs));
    trace.LogMessage(QStringLiteral("Filter: ") + FFilter.Text);
}

// Moves to the first row before reading, so the ids follow the view's order and not wherever the
// cursor stood.
void TvykLbsListe::TakeFirstUsableBatch() {
    FdsLbs->First();
    const TvykRecordRef row = FdsLbs->CurrentRecord();
    FLbsIdNr = IntegerOf(row, LbsColumns::lbsidnr);
    FLpIdNr = IntegerOf(row, kLpIdNr);
}

void TvykLbsListe::AddFilter(const TvykRowFilter& AFilter) {
    // The batch found so far may fall outside the narrower view, so the search starts again from
    // nothing.
    FChargenDatumMin = QDate();
    FCharegeDatumMinLzr = 0;
    if (FFilter.IsEmpty()) {
        FFilter = AFilter;
    } else {
        // Both conditions; the trace shows each in its own parentheses.
        const QString text = QStringLiteral("(") + FFilter.Text + QStringLiteral(") AND ( ") +
                             AFilter.Text + QLatin1Char(')');
        FFilter = FFilter.And(AFilter);
        FFilter.Text = text;
    }
    FFilter.ApplyTo(*FdsLbs);
    // This search runs over the filtered view, so unlike the one in Load it sees only batches that
    // are still usable.
    FdsLbs->ForEachRecord([&](const TvykRecordRef& row) {
        if (FreieMenge(row) > 0) {
            OldestBatchStep(row);
        }
    });
    // The weighing books from LbsIdNr at LpIdNr: they follow the narrowed view.
    if (FdsLbs->Active()) {
        TakeFirstUsableBatch();
    }
}

// Needs a successful Load first, because the query uses the article number taken from the loaded
// rows.
TvykResulArtikelInfoBigBag TvykLbsListe::GetArtikelInfos4BigBag(const QString& AArtikelNr) {
    TvykTraceScope scope(Trace(), QStringLiteral("TvykLbsListe.GetArtikelInfos4BigBag"));
    TvykResulArtikelInfoBigBag info;
    info.Init();
    TvykCmdParamList params;
    params.Add(QStringLiteral("ArtikelNr"), FArtikelNr);
    TvykAppServerCmdResult result;
    if (!DoAppServerCmd(QStringLiteral("DormakArtikelInfoBigBag"), TvykASCmdType::ctXml, params,
                        result)) {
        return info;
    }
    const TvykCmdParamList& answer = result.FContentParamList;
    info.Success = true;
    info.ArtikelNr = AArtikelNr;
    // Values absent from the answer become empty text or 0, so a dosing value of 0 can also mean
    // that the server sent none.
    info.Artikelbez = answer.ValueAsString(QStringLiteral("Bezeichnung1"), QString());
    info.Feinstrom = answer.ValueAsInteger(QStringLiteral("Feinstrom"), 0);
    info.Grobstrom = answer.ValueAsInteger(QStringLiteral("Grobstrom"), 0);
    info.GF_Umschaltung = answer.ValueAsDouble(QStringLiteral("GF_Umschaltung"), 0.0);
    info.Nachlauf = answer.ValueAsDouble(QStringLiteral("Nachlauf"), 0.0);
    return info;
}
