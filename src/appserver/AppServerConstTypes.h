#pragma once

#include <QFlags>
#include <QString>

#include <array>

// Form of a command envelope and of its answer.
enum class TvykASCmdType { ctUnknown, ctXml, ctJSON, ctRestJSON, ctRestXml };
inline const std::array<QString, 5> VYK_AS_CMD_TYPE_NAMES{
    QStringLiteral("???"), QStringLiteral("XML"), QStringLiteral("JSON"),
    QStringLiteral("RESTJSON"), QStringLiteral("RESTXML")};

// Options a command carries in its envelope.
enum TvykASCmdOption : quint8 { coIncludeFieldDef = 1, coForceVYKCompactFormat = 2 };
Q_DECLARE_FLAGS(TvykASCmdOptions, TvykASCmdOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TvykASCmdOptions)
// The options in declaration order with their names.
inline const std::array<std::pair<TvykASCmdOption, QString>, 2> vykASCmdOptionNames{
    {{coIncludeFieldDef, QStringLiteral("coIncludeFieldDef")},
     {coForceVYKCompactFormat, QStringLiteral("coForceVYKCompactFormat")}}};

enum class TXmlResultStatus { rsOK, rsError };
inline const std::array<QString, 2> VYK_AS_RESULT_STATUS{QStringLiteral("OK"),
                                                         QStringLiteral("ERROR")};

// Values of a "Mode" command parameter.
inline const std::array<QString, 6> VYK_AS_CMD_MODES{QString(),
                                                     QStringLiteral("Get"),
                                                     QStringLiteral("Update"),
                                                     QStringLiteral("Add"),
                                                     QStringLiteral("Delete"),
                                                     QStringLiteral("GetMultiData")};

// Elements that carry bulky data in server messages.
inline const std::array<QString, 4> VYK_AS_CLEARED_DATA_FIELDS{
    QStringLiteral("vykData"), QStringLiteral("vykBlob"), QStringLiteral("vykTemplate"),
    QStringLiteral("Bugreport")};
