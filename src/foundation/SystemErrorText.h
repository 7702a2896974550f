#pragma once

#include <QString>

// The operator's text for an operating-system error number (errno), in German
// whatever the process locale: the usual reasons a file cannot be written have
// their own text, any other number gives "Systemfehler <n>" and the system's
// own description.
QString vykSystemErrorText(int errorNumber);
