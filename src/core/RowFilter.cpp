/*
 * Builds row conditions as a trace text with a matching predicate, joins them and installs the
 * result on a table. The lambdas capture field name, number and joined predicates by value, so a
 * filter does not depend on the objects it was built from. An empty predicate means "no
 * condition".
 */
#include "core/RowFilter.h"

#include <optional>

namespace {

// The value of an integer field, or nothing when it is null or no integer.
std::optional<std::int64_t> IntegerValue(const TvykRecordRef& ARecord, const QString& AFieldName) {
    const QVariant value = ARecord.Value(AFieldName);
    if (!value.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(number) : std::nullopt;
}

}  // namespace

TvykRowFilter TvykRowFilter::IntegerEquals(const QString& AFieldName, std::int64_t AValue) {
    return {AFieldName + QStringLiteral(" = ") + QString::number(AValue),
            [AFieldName, AValue](const TvykRecordRef& record) {
                // An empty optional equals no number, so a null field does not match even 0.
                return IntegerValue(record, AFieldName) == AValue;
            }};
}

TvykRowFilter TvykRowFilter::IntegerBelow(const QString& AFieldName, std::int64_t AValue) {
    return {AFieldName + QStringLiteral(" < ") + QString::number(AValue),
            [AFieldName, AValue](const TvykRecordRef& record) {
                const auto value = IntegerValue(record, AFieldName);
                // The has_value test is needed: an empty optional compares as less than every
                // number.
                return value.has_value() && *value < AValue;
            }};
}

TvykRowFilter TvykRowFilter::And(const TvykRowFilter& AOther) const {
    // Returning the other operand keeps empty predicates out of the joined lambda.
    if (IsEmpty()) {
        return AOther;
    }
    if (AOther.IsEmpty()) {
        return *this;
    }
    return {Text + QStringLiteral(" AND ") + AOther.Text,
            [first = Predicate, second = AOther.Predicate](const TvykRecordRef& record) {
                return first(record) && second(record);
            }};
}

void TvykRowFilter::ApplyTo(TvykMemTable& ATable) const {
    ATable.SetFilter(Predicate);
    ATable.SetFiltered(!IsEmpty());
}
