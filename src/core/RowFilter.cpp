#include "core/RowFilter.h"

TvykRowFilter TvykRowFilter::IntegerEquals(const QString&, std::int64_t) {
    return {};
}

TvykRowFilter TvykRowFilter::IntegerBelow(const QString&, std::int64_t) {
    return {};
}

TvykRowFilter TvykRowFilter::And(const TvykRowFilter&) const {
    return {};
}

void TvykRowFilter::ApplyTo(TvykMemTable&) const {}
