/*
 * Two shared locale objects, each built on first use; the second is a copy of the first with one
 * option changed.
 */
#include "foundation/GermanLocale.h"

const QLocale& vykGermanLocale() {
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

const QLocale& vykGermanLocaleWithoutGrouping() {
    static const QLocale locale = [] {
        QLocale german = vykGermanLocale();
        german.setNumberOptions(QLocale::OmitGroupSeparator);
        return german;
    }();
    return locale;
}
