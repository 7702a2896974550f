/*
 * Converts lengths between design and device resolution by the horizontal logical dpi; both
 * directions share one division with its factors swapped. Each truncates, so a round trip can lose
 * a pixel: 30 becomes 37 at 120 ppi and comes back as 29.
 */
#include "foundation/GuiFunctions.h"

#include <QPaintDevice>

namespace {

// Integer arithmetic keeps the truncation exact (30 at 120 ppi is 37, not a
// floating-point 36.999...).
std::int32_t Scale(std::int32_t value, int numerator, int denominator) {
    if (denominator <= 0) {
        return 0;
    }
    // Multiplied in 64 bits so that the product cannot overflow.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * numerator / denominator);
}

}  // namespace

std::int32_t TvykGuiFunctions::GetRealVallue4CurrentPPI(std::int32_t value,
                                                        const QPaintDevice* control) {
    if (control == nullptr) {
        return 0;
    }
    return Scale(value, control->logicalDpiX(), kDesignPpi);
}

std::int32_t TvykGuiFunctions::GetRealValue4DefaultPPI(std::int32_t value,
                                                       const QPaintDevice* control) {
    if (control == nullptr) {
        return 0;
    }
    return Scale(value, kDesignPpi, control->logicalDpiX());
}
