#pragma once

#include "appserver/AppServerConstTypes.h"
#include "appserver/CmdParams.h"
#include "foundation/DatasetOptions.h"
#include "foundation/FunctionResult.h"
#include "foundation/JsonFunctions.h"

#include <pugixml.hpp>

#include <QList>
#include <QString>

#include <memory>

// Result of parsing an envelope.
struct TvykParseCommandResult {
    bool Success = false;
    QString ErrorCode;
    QString ErrorText;
    TvykASCmdType CmdType = TvykASCmdType::ctUnknown;
    QString Command;
    QString DataString;
    // The answer was a well-formed error answer of the server (status not OK).
    bool ServerError = false;

    // Splits "CODE|text"; a text without "|" gets the code "???".
    void ErrorCodeTextToRecord(const QString& AErrorCodeText);
};

// Builds command envelopes ("vykDaten" in XML or JSON), recognises and parses
// answer envelopes and reads the datasets they carry. Never raises for bad input.
class TvykAppServerHelper {
public:
    TvykAppServerHelper() = delete;

    static std::unique_ptr<pugi::xml_document> MakeNewXmlDocument();
    static TvykJson* MakeNewJsonDocument(TvykJson* AJson);
    // Writes "Cmd", "CmdOptions" (only when set) and, with parameters, "Params";
    // returns the element that takes the parameters.
    static pugi::xml_node MakeCmdForAppServerAsXml(pugi::xml_document* AXml, const QString& ACmd,
                                                   bool AWithParams, TvykASCmdOptions ACmdOptions);
    static TvykJson* MakeCmdForAppServerAsJson(TvykJson* AJson, const QString& ACmd,
                                               bool AWithParams, TvykASCmdOptions ACmdOptions);

    // The complete command text of a command. Fails with "C06|..." when a name or
    // value holds a character that XML 1.0 cannot carry; nothing is built then.
    static TvykFunctionResult MakeCommandXml(const TvykAppServerCmdParams& AParams, QString& AText);
    static TvykFunctionResult MakeCommandJson(const TvykAppServerCmdParams& AParams,
                                              QString& AText);

    static TvykParseCommandResult ParseCommandResult(const QString& ADataString);
    static TvykParseCommandResult ParseCommandResultXml(const QString& ADataString,
                                                        pugi::xml_document* AXml = nullptr);
    static TvykParseCommandResult ParseCommandResultJson(const QString& ADataString,
                                                         TvykJson& AJson);
    // The status of a parsed XML answer; nullptr stands for one that is no XML.
    static TvykParseCommandResult EvaluateXmlAnswer(const pugi::xml_document* ADocument);
    // Where an answer's text starts (after a byte-order mark and white space), and
    // whether it is an XML answer ("<?xml " there, in any case).
    static qsizetype AnswerStart(const QByteArray& AAnswer);
    static bool IsXmlAnswer(const QByteArray& AAnswer, qsizetype AStart);
    // Parses an XML answer where its bytes lie; nullptr when it is no well-formed XML.
    static std::shared_ptr<TvykXmlAnswer> ParseXmlAnswer(QByteArray AAnswer, qsizetype AStart);

    static TvykFunctionResult XMLStringToDataSet(
        const QString& AXMLString, const QList<TvykDatasetNodeItem>& ADataSetNodeList);
    static TvykFunctionResult JsonStringToDataSet(
        const QString& AJsonString, const QList<TvykDatasetNodeItem>& ADataSetNodeList);
    // The slots' datasets from a command's answer: from its parsed XML document
    // when it has one, else from its text (XML or, with AJson, JSON).
    static TvykFunctionResult ReadDatasets(const TvykAppServerCmdResult& AResult,
                                           const QList<TvykDatasetNodeItem>& ADataSetNodeList,
                                           bool AJson = false);

    static QString MakeErrorCodeText(const QString& AErrorCode, const QString& AErrorText) {
        return AErrorCode + QLatin1Char('|') + AErrorText;
    }

    static TvykASCmdType String2vykASCmdType(const QString& ACmdTypeString);
    static QString GetCommandTypeAndName(const QString& ACommandType, const QString& ACommandName);
    static QString GetCommandTypeFromString(const QString& ACommandTypeName);
    static QString GetCommandNameFromString(const QString& ACommandTypeName);

    // True when XML 1.0 can carry every character of the text.
    static bool IsXmlText(const QString& AText);
};
