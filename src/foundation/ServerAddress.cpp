/*
 * Reads the server address using the header's section, key and default.
 */
#include "foundation/ServerAddress.h"

#include "platform/inifile/MemIniFile.h"

namespace vykServerAddress {

QString Read(const MemIniFile& ini) {
    return ini.ReadString(kSection, kKey, kDefault);
}

}  // namespace vykServerAddress
