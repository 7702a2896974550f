#pragma once

#include "foundation/Types.h"

#include <QString>

#include <functional>

// Where the BigBag line's PLC access reports: kind and text (the component's log).
using TvykBigBagLog = std::function<void(TvykLogType kind, const QString& text)>;
