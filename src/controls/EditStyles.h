#pragma once

#include <QColor>

#include <cstdint>

class QWidget;

enum class TvykEditStyleTyp { estNone, estStandard, estReadOnly, estError };

// The three edit styles that all of our edits share: the background colour, and
// the colour while the edit has the focus (invalid: the same as unfocused).
struct TvykEditStyle {
    QColor Color;
    QColor FocusedColor;

    static TvykEditStyle ForKind(TvykEditStyleTyp AKind);
    // Paints the edit's background in the style's colour for its focus state.
    void ApplyTo(QWidget& AEdit) const;
};

// A colour stored as $00BBGGRR.
inline QColor vykColorFromBgr(std::uint32_t ABgr) {
    return QColor::fromRgb(static_cast<int>(ABgr & 0xFFu), static_cast<int>((ABgr >> 8) & 0xFFu),
                           static_cast<int>((ABgr >> 16) & 0xFFu));
}

namespace vykEditColors {
inline constexpr std::uint32_t kMoneyGreen = 0x00C0DCC0;
inline constexpr std::uint32_t kErrorLight = 0x00B4B4FF;
inline constexpr std::uint32_t kErrorFocused = 0x006432FF;
}  // namespace vykEditColors
