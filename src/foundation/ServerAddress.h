#pragma once

#include <QString>

class MemIniFile;

// The application server's address lives in one key of the program's ini file;
// every reader goes through this rule so that the whole program shares one
// default.
namespace vykServerAddress {

inline const QString kSection = QStringLiteral("Main");
inline const QString kKey = QStringLiteral("Server");
// A local application server over HTTPS.
inline const QString kDefault = QStringLiteral("https://localhost:8002");

QString Read(const MemIniFile& ini);

}  // namespace vykServerAddress
