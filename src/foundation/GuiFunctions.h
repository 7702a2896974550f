#pragma once

#include <cstdint>

class QPaintDevice;

// Screen-scaling helpers. A widget is a paint device, so callers pass their
// control; tests pass an image with a chosen resolution.
class TvykGuiFunctions {
public:
    TvykGuiFunctions() = delete;

    static constexpr int kDesignPpi = 96;

    // A length designed for 96 pixels per inch, scaled to the control's current
    // resolution and truncated towards zero; 0 without a control.
    static std::int32_t GetRealVallue4CurrentPPI(std::int32_t value, const QPaintDevice* control);
    // The reverse: a length at the control's resolution scaled back to 96 pixels
    // per inch, truncated; 0 without a control.
    static std::int32_t GetRealValue4DefaultPPI(std::int32_t value, const QPaintDevice* control);
};
