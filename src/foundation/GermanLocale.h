#pragma once

#include <QLocale>

// The locale of every operator text: German, whatever the process locale is.
const QLocale& vykGermanLocale();
// The same without thousands separators ("1234,5"), for figures in messages
// and on the scale display.
const QLocale& vykGermanLocaleWithoutGrouping();
