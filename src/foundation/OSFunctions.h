#pragma once

#include <QString>

// Operating-system helpers; a namespace of operations without state.
class TvykOSFunctions {
public:
    TvykOSFunctions() = delete;

    // Removes the build's bitness ("64" or "32") from the end of the file's base
    // name: "lib/vyklanguage64.dll" gives "lib/vyklanguage.dll"; other names stay.
    static QString vykGetFileNameWithoutBitness(const QString& fileName);
    // The computer's host name; empty when it cannot be read.
    static QString GetPCName();
    // The name of the user the process runs as; empty when it cannot be read.
    static QString GetPCUserName();
};
