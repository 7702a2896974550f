/*
 * Turns a command and its parameters into the text sent to the server, and turns the answer back
 * into a status and datasets, in an XML and a JSON form built around the same root name. The
 * MakeCommand functions write the head of the envelope first and then fill the parameters into the
 * element that this step hands back. In the other direction the parse functions check the answer
 * in stages and stop at the first failure; the readers that take a string go on to the datasets
 * only after a success status. An answer that ParseXmlAnswer has already parsed skips the text
 * stage in ReadDatasets. Nothing is kept between calls.
 */
#include "appserver/AppServerHelper.h"

#include "appserver/CmdOptionsHelper.h"
#include "foundation/StreamFunctions.h"
#include "foundation/XmlFunctions.h"

#include <QBuffer>
#include <QStringList>

namespace {

// The envelope builders and EvaluateXmlAnswer take the root name from here, but
// ParseCommandResultJson and TvykAppServerCmdResult::SetData spell it out in their own literals,
// so a new name has to be entered there as well.
const QString kRoot = QStringLiteral("vykDaten");

// The array is a temporary at the call sites, so a constData() pointer taken from it is valid only
// until the end of that full expression. pugixml copies names and text that are set, which makes
// this enough.
QByteArray U8(const QString& text) {
    return text.toUtf8();
}

// An answer may come with a byte-order mark or white space before its first
// character; neither changes which form it is.
QString WithoutLeadingNoise(const QString& text) {
    qsizetype start = 0;
    // U+FEFF does not count as white space for isSpace() and needs its own test. A text made of
    // nothing but such characters ends with start equal to its size, and mid() then gives an empty
    // string.
    while (start < text.size() && (text[start] == QChar(0xFEFF) || text[start].isSpace())) {
        ++start;
    }
    return text.mid(start);
}

// The stream parameter's text holds one character per byte.
QString StreamTextAsBase64(const QString& text) {
    // Latin-1 maps U+0000 to U+00FF to the byte of the same value, so "ABC" becomes three bytes
    // and then "QUJD". UTF-8 would turn U+00E9 into two bytes and so change the stream.
    QByteArray bytes = text.toLatin1();
    // The buffer works on bytes without owning it, so the array must outlive it, and it has to be
    // open before it can be read.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return TvykStreamFunctions::StreamToBase64String(&buffer);
}

// Gives the name to show in the error message, with "Cmd" standing for the command itself. An
// empty result means that nothing was found, and the search ends at the first hit.
QString FirstInvalidName(const TvykAppServerCmdParams& params) {
    if (!TvykAppServerHelper::IsXmlText(params.Cmd)) {
        return QStringLiteral("Cmd");
    }
    for (const TvykCmdParam& param : params.ParamList.FList) {
        // Streams travel as Base64, so only the other values must be XML text.
        const bool valueAsText = param.FieldType != TFieldType::ftStream;
        if (!TvykAppServerHelper::IsXmlText(param.Name) ||
            (valueAsText && !TvykAppServerHelper::IsXmlText(param.Value))) {
            return param.Name;
        }
    }
    return QString();
}

// An element name must be a valid XML name; our parameter names are plain
// identifiers, anything else is refused before it can break the envelope.
bool IsElementName(const QString& name) {
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == QLatin1Char('_'))) {
        return false;
    }
    // The first character has the stricter test above, because digits, "-" and "." may only
    // follow. "Kunde_1" passes, while "1Kunde", "a b" and "a:b" are refused.
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
               c == QLatin1Char('.');
    });
}

}  // namespace

// Fills both fields from one text, for example "C01|No content" into code "C01" and text "No
// content". Success and ServerError stay as they were.
void TvykParseCommandResult::ErrorCodeTextToRecord(const QString& AErrorCodeText) {
    vykSplitErrorCodeText(AErrorCodeText, ErrorCode, ErrorText);
}

std::unique_ptr<pugi::xml_document> TvykAppServerHelper::MakeNewXmlDocument() {
    return TvykXmlFunctions::MakeNewXmlDocument(kRoot, true);
}

// The returned pointer leads into AJson's own tree: the caller must not delete it, and it is valid
// only as long as AJson lives.
TvykJson* TvykAppServerHelper::MakeNewJsonDocument(TvykJson* AJson) {
    return AJson == nullptr ? nullptr : TvykJsonFunctions::AddObject(AJson, kRoot);
}

// Expects a document from MakeNewXmlDocument, since it looks the root element up instead of
// creating it. Without that root, pugixml ignores the appends and the returned node is empty.
pugi::xml_node TvykAppServerHelper::MakeCmdForAppServerAsXml(pugi::xml_document* AXml,
                                                             const QString& ACmd, bool AWithParams,
                                                             TvykASCmdOptions ACmdOptions) {
    if (AXml == nullptr) {
        return {};
    }
    pugi::xml_node root = AXml->child(U8(kRoot).constData());
    root.append_child("Cmd").text().set(U8(ACmd).constData());
    if (ACmdOptions) {
        TvykCmdOptionsHelper::WriteSetToXmlNode(root, QStringLiteral("CmdOptions"),
                                                QStringLiteral("CmdOption"), ACmdOptions);
    }
    // Without parameters the root itself comes back, and no empty "Params" element is written.
    // MakeCommandXml passes false only for an empty list, so its loop then adds nothing to the
    // root.
    return AWithParams ? root.append_child("Params") : root;
}

// AJson is the "vykDaten" object from MakeNewJsonDocument, not the whole document. A null pointer
// is passed through as a null result.
TvykJson* TvykAppServerHelper::MakeCmdForAppServerAsJson(TvykJson* AJson, const QString& ACmd,
                                                         bool AWithParams,
                                                         TvykASCmdOptions ACmdOptions) {
    if (AJson == nullptr) {
        return nullptr;
    }
    (*AJson)["Cmd"] = ACmd.toStdString();
    // Here the writer is called for an empty set too, whereas the XML form skips it.
    TvykCmdOptionsHelper::WriteSetToJsonArray(AJson, QStringLiteral("CmdOptions"), ACmdOptions);
    return AWithParams ? TvykJsonFunctions::AddObject(AJson, QStringLiteral("Params")) : AJson;
}

// All checks run before the first node is created. AText is cleared at the start, so after a
// failure it is empty and holds no text of an earlier command.
TvykFunctionResult TvykAppServerHelper::MakeCommandXml(const TvykAppServerCmdParams& AParams,
                                                       QString& AText) {
    AText.clear();
    if (const QString invalid = FirstInvalidName(AParams); !invalid.isEmpty()) {
        return TvykFunctionResult::Failed(MakeErrorCodeText(
            QStringLiteral("C06"),
            QStringLiteral("Der Parameter %1 enthält ein Zeichen, das nicht übertragen werden kann")
                .arg(invalid)));
    }
    // A name can consist of valid XML characters and still be no element name: "a b" passes the
    // check above and is stopped here. Names become tags in the XML form, so such a name would
    // make the whole text unreadable.
    for (const TvykCmdParam& param : AParams.ParamList.FList) {
        if (!IsElementName(param.Name)) {
            return TvykFunctionResult::Failed(
                MakeErrorCodeText(QStringLiteral("C06"),
                                  QStringLiteral("Ungültiger Parametername: %1").arg(param.Name)));
        }
    }
    auto document = MakeNewXmlDocument();
    pugi::xml_node params = MakeCmdForAppServerAsXml(
        document.get(), AParams.Cmd, AParams.ParamList.Count() > 0, AParams.CmdOptions);
    for (const TvykCmdParam& param : AParams.ParamList.FList) {
        switch (param.FieldType) {
            case TFieldType::ftStream:
                // The Base64 text is made only now; until here the parameter holds the raw bytes
                // as characters, which FirstInvalidName therefore leaves out of its check.
                params.append_child(U8(param.Name).constData())
                    .text()
                    .set(U8(StreamTextAsBase64(param.Value)).constData());
                break;
            case TFieldType::ftDataSet: {
                pugi::xml_node node = params.append_child(U8(param.Name).constData());
                // For a dataset the value holds the wanted field names, one per line: "ID\nName"
                // gives the two fields ID and Name. An empty value is passed on as a null list,
                // not as a list without entries.
                const QStringList fields = param.Value.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                TvykXmlFunctions::WriteDatasetToXmlNode(param.ValueDataset, node,
                                                        param.Value.isEmpty() ? nullptr : &fields,
                                                        param.DatasetOptions);
                break;
            }
            default:
                params.append_child(U8(param.Name).constData())
                    .text()
                    .set(U8(param.Value).constData());
        }
    }
    AText = TvykXmlFunctions::WriteXmlString(*document, true);
    return TvykFunctionResult::Ok();
}

// Builds the same command as MakeCommandXml, but without its checks on names and characters,
// because JSON keys are quoted strings and control characters can be escaped. It has no failing
// path and returns Ok.
TvykFunctionResult TvykAppServerHelper::MakeCommandJson(const TvykAppServerCmdParams& AParams,
                                                        QString& AText) {
    TvykJson json = TvykJson::object();
    TvykJson* root = MakeNewJsonDocument(&json);
    // params points into json, so both must stay alive until dump() below. With an empty list it
    // is the root object, and the loop does not run.
    TvykJson* params = MakeCmdForAppServerAsJson(root, AParams.Cmd, AParams.ParamList.Count() > 0,
                                                 AParams.CmdOptions);
    for (const TvykCmdParam& param : AParams.ParamList.FList) {
        const std::string name = param.Name.toStdString();
        switch (param.FieldType) {
            case TFieldType::ftStream:
                (*params)[name] = StreamTextAsBase64(param.Value).toStdString();
                break;
            // Booleans become real JSON values: the stored text "True" is written as true without
            // quotes. The value is looked up by name in the list, and text that is no boolean
            // gives false.
            case TFieldType::ftBoolean:
                (*params)[name] = AParams.ParamList.ValueAsBoolean(param.Name, false);
                break;
            case TFieldType::ftDataSet: {
                TvykJson* node = TvykJsonFunctions::AddObject(params, param.Name);
                const QStringList fields = param.Value.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                TvykJsonFunctions::WriteDatasetToJsonNode(param.ValueDataset, node,
                                                          param.Value.isEmpty() ? nullptr : &fields,
                                                          param.DatasetOptions);
                break;
            }
            // The remaining types, numbers included, go out as JSON strings. A name that occurs
            // twice keeps its last value here, while the XML form writes two elements.
            default:
                (*params)[name] = param.Value.toStdString();
        }
    }
    AText = QString::fromStdString(json.dump(2));
    return TvykFunctionResult::Ok();
}

// Chooses the form by the first characters alone and then leaves the work to the parser for it. It
// suits callers that want only the status, as the parsed document is dropped at the end.
TvykParseCommandResult TvykAppServerHelper::ParseCommandResult(const QString& ADataString) {
    const QString text = WithoutLeadingNoise(ADataString);
    if (text.left(6).toUpper() == QLatin1String("<?XML ")) {
        TvykParseCommandResult result = ParseCommandResultXml(text);
        result.CmdType = TvykASCmdType::ctXml;
        // The parser was given the shortened text and stored that one, so the text as received is
        // put back.
        result.DataString = ADataString;
        return result;
    }
    if (text.startsWith(QLatin1Char('{'))) {
        TvykJson json;
        TvykParseCommandResult result = ParseCommandResultJson(text, json);
        result.CmdType = TvykASCmdType::ctJSON;
        result.DataString = ADataString;
        return result;
    }
    TvykParseCommandResult result;
    result.DataString = ADataString;
    result.ErrorCode = QStringLiteral("???");
    result.ErrorText = QStringLiteral("not implemented");
    return result;
}

// With AXml the caller keeps the parsed document for further reading; without it a local one is
// used and dropped. For an empty text AXml is not touched and CmdType stays ctUnknown.
TvykParseCommandResult TvykAppServerHelper::ParseCommandResultXml(const QString& ADataString,
                                                                  pugi::xml_document* AXml) {
    TvykParseCommandResult result;
    result.DataString = ADataString;
    if (ADataString.isEmpty()) {
        result.ErrorCodeTextToRecord(QStringLiteral("C01|No content"));
        return result;
    }
    pugi::xml_document ownDocument;
    pugi::xml_document& document = AXml != nullptr ? *AXml : ownDocument;
    // An XML declaration is only allowed at the very start of a document, so leading white space
    // has to go before the text is loaded.
    const bool loaded =
        TvykXmlFunctions::LoadFromString(WithoutLeadingNoise(ADataString), document);
    TvykParseCommandResult evaluated = EvaluateXmlAnswer(loaded ? &document : nullptr);
    // EvaluateXmlAnswer sees only the document and starts a fresh result, which is why the text is
    // filled in afterwards.
    evaluated.DataString = ADataString;
    return evaluated;
}

// Checks the answer from the outside in: root, "Result", then "status". Codes C02, C03, W05 and
// W06 name the stage that failed, and ServerError is set only when every stage was readable and
// the status was not OK.
TvykParseCommandResult TvykAppServerHelper::EvaluateXmlAnswer(const pugi::xml_document* ADocument) {
    TvykParseCommandResult result;
    result.CmdType = TvykASCmdType::ctXml;
    if (ADocument == nullptr) {
        result.ErrorCodeTextToRecord(QStringLiteral("C02|Invalid XML"));
        return result;
    }
    const pugi::xml_document& document = *ADocument;
    const pugi::xml_node root = document.child(U8(kRoot).constData());
    if (!root) {
        result.ErrorCodeTextToRecord(QStringLiteral("C03|No vykDaten Root-Tag in XML!"));
        return result;
    }
    // Read before "Result" is checked, so that a W05 or W06 result still tells which command it
    // belongs to. A missing "Cmd" gives an empty string.
    result.Command = QString::fromUtf8(root.child("Cmd").child_value());
    const pugi::xml_node answer = root.child("Result");
    if (!answer) {
        result.ErrorCodeTextToRecord(QStringLiteral("W05|No Result Node found"));
        return result;
    }
    const pugi::xml_attribute status = answer.attribute("status");
    if (QString::fromUtf8(status.value()).compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0) {
        result.Success = true;
        return result;
    }
    // A missing attribute reads as an empty value and so fails the comparison above; this test
    // tells it apart from status="", which is present and counts as an error answer of the server.
    if (!status) {
        // Neither success nor the server's refusal can be read from it.
        result.ErrorCodeTextToRecord(QStringLiteral("W06|No Result status found"));
        return result;
    }
    // An error element that holds elements instead of text is no valid answer.
    for (const char* name : {"errorCode", "errorText"}) {
        // Calling this on a missing element is allowed: pugixml's null node has no children, so a
        // missing errorCode passes and later gives an empty code.
        if (answer.child(name).find_child(
                [](pugi::xml_node n) { return n.type() == pugi::node_element; })) {
            result.ErrorCodeTextToRecord(QStringLiteral("C02|Invalid XML"));
            return result;
        }
    }
    result.ErrorCode = QString::fromUtf8(answer.child("errorCode").child_value());
    result.ErrorText = QString::fromUtf8(answer.child("errorText").child_value());
    result.ServerError = true;
    return result;
}

// Here the status stands directly in "vykDaten", not in "Result" as in the XML form, and must be
// exactly "OK" with regard to case. Command and CmdType are not filled.
TvykParseCommandResult TvykAppServerHelper::ParseCommandResultJson(const QString& ADataString,
                                                                   TvykJson& AJson) {
    TvykParseCommandResult result;
    result.DataString = ADataString;
    if (ADataString.isEmpty()) {
        result.ErrorCodeTextToRecord(QStringLiteral("C01|No content"));
        return result;
    }
    if (!TvykJsonFunctions::ReadFromString(WithoutLeadingNoise(ADataString), AJson)) {
        result.ErrorCodeTextToRecord(QStringLiteral("C02|Invalid Json"));
        return result;
    }
    const auto root = AJson.find("vykDaten");
    // find() also gives end() when the parsed value is an array or a plain value, so those inputs
    // end here as well.
    if (root == AJson.end() || !root->is_object()) {
        // Valid JSON that is no envelope is thrown away, so the caller's AJson is null afterwards
        // and cannot be mistaken for an answer.
        AJson = TvykJson();
        result.ErrorCodeTextToRecord(QStringLiteral("C03|No vykDaten Object found"));
        return result;
    }
    if (TvykJsonFunctions::ReadValueAsString(&*root, QStringLiteral("status")) ==
        QLatin1String("OK")) {
        // Success is decided before "Result" is looked up, so a successful answer may come without
        // one.
        result.Success = true;
        return result;
    }
    const auto answer = root->find("Result");
    if (answer == root->end() || !answer->is_object()) {
        result.ErrorCodeTextToRecord(QStringLiteral("W05|No Result Node found"));
        return result;
    }
    result.ErrorCode = TvykJsonFunctions::ReadValueAsString(&*answer, QStringLiteral("errorCode"));
    result.ErrorText = TvykJsonFunctions::ReadValueAsString(&*answer, QStringLiteral("errorText"));
    result.ServerError = root->contains("status");
    // Without a status the code and text just read from "Result" are replaced by W06, as in the
    // XML form.
    if (!result.ServerError) {
        result.ErrorCodeTextToRecord(QStringLiteral("W06|No Result status found"));
    }
    return result;
}

TvykFunctionResult TvykAppServerHelper::XMLStringToDataSet(
    const QString& AXMLString, const QList<TvykDatasetNodeItem>& ADataSetNodeList) {
    pugi::xml_document document;
    const TvykParseCommandResult parsed = ParseCommandResultXml(AXMLString, &document);
    if (!parsed.Success) {
        return TvykFunctionResult::Failed(parsed.ErrorText);
    }
    // Reading starts at the root element itself, whereas JsonStringToDataSet hands over the whole
    // document, one level above "vykDaten".
    const TvykFunctionResult read =
        TvykXmlFunctions::ReadNodeValueAsDataset(document.document_element(), ADataSetNodeList);
    if (!read.Success) {
        return TvykFunctionResult::Failed(MakeErrorCodeText(QStringLiteral("DS1"), read.Info));
    }
    return TvykFunctionResult::Ok();
}

// Works on raw bytes, so the mark is the UTF-8 sequence EF BB BF. For that mark, a line feed and
// "<?xml " the result is 4. It equals the size when no text follows.
qsizetype TvykAppServerHelper::AnswerStart(const QByteArray& AAnswer) {
    qsizetype start = AAnswer.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The cast matters where char is signed: a byte from 0x80 up would otherwise become a negative
    // value and then a huge code point.
    while (start < AAnswer.size() && QChar::isSpace(static_cast<unsigned char>(AAnswer[start]))) {
        ++start;
    }
    return start;
}

bool TvykAppServerHelper::IsXmlAnswer(const QByteArray& AAnswer, qsizetype AStart) {
    // The length is tested first, so the comparison stays within the array. AStart is expected to
    // come from AnswerStart.
    return AAnswer.size() - AStart >= 6 &&
           qstrnicmp(AAnswer.constData() + AStart, "<?xml ", 6) == 0;
}

// The document is parsed inside the buffer and refers to its bytes, so both are kept in one shared
// object and must live and die together.
std::shared_ptr<TvykXmlAnswer> TvykAppServerHelper::ParseXmlAnswer(QByteArray AAnswer,
                                                                   qsizetype AStart) {
    auto answer = std::make_shared<TvykXmlAnswer>();
    // Has to come before the next two steps: the move empties AAnswer, and parsing in place
    // changes the bytes.
    answer->MayHoldCompactElement = TvykXmlFunctions::MayHoldCompactElement(AAnswer);
    answer->Buffer = std::move(AAnswer);
    if (!TvykXmlFunctions::LoadFromBytesInPlace(answer->Buffer, answer->Document, AStart)) {
        return nullptr;
    }
    return answer;
}

// An answer with a parsed document is read from there, and AJson then plays no part. Its status is
// not evaluated in this branch; EvaluateXmlAnswer does that.
TvykFunctionResult TvykAppServerHelper::ReadDatasets(
    const TvykAppServerCmdResult& AResult, const QList<TvykDatasetNodeItem>& ADataSetNodeList,
    bool AJson) {
    if (!AResult.FXml) {
        const QString text = QString::fromUtf8(AResult.Data());
        return AJson ? JsonStringToDataSet(text, ADataSetNodeList)
                     : XMLStringToDataSet(text, ADataSetNodeList);
    }
    // The compact form is ruled out only when the check on the raw bytes in ParseXmlAnswer found
    // no sign of it; otherwise the default options apply.
    const TvykFunctionResult read = TvykXmlFunctions::ReadNodeValueAsDataset(
        AResult.FXml->Document.document_element(), ADataSetNodeList,
        AResult.FXml->MayHoldCompactElement ? TvykDatasetFromOptions() : dfoNoCompactElement);
    if (!read.Success) {
        return TvykFunctionResult::Failed(MakeErrorCodeText(QStringLiteral("DS1"), read.Info));
    }
    return TvykFunctionResult::Ok();
}

TvykFunctionResult TvykAppServerHelper::JsonStringToDataSet(
    const QString& AJsonString, const QList<TvykDatasetNodeItem>& ADataSetNodeList) {
    TvykJson json;
    const TvykParseCommandResult parsed = ParseCommandResultJson(AJsonString, json);
    if (!parsed.Success) {
        return TvykFunctionResult::Failed(parsed.ErrorText);
    }
    const TvykFunctionResult read =
        TvykJsonFunctions::ReadNodeValueAsDataset(&json, ADataSetNodeList);
    if (!read.Success) {
        return TvykFunctionResult::Failed(MakeErrorCodeText(QStringLiteral("DS1"), read.Info));
    }
    return TvykFunctionResult::Ok();
}

// The position in the name table is used as the enum value, so the table must follow the order of
// the enum. Only the input is converted, so the names in the table have to be in upper case.
TvykASCmdType TvykAppServerHelper::String2vykASCmdType(const QString& ACmdTypeString) {
    const QString upper = ACmdTypeString.toUpper();
    for (std::size_t i = 0; i < VYK_AS_CMD_TYPE_NAMES.size(); ++i) {
        if (VYK_AS_CMD_TYPE_NAMES[i] == upper) {
            return static_cast<TvykASCmdType>(i);
        }
    }
    return TvykASCmdType::ctUnknown;
}

// Builds the key that the next two functions take apart: "xml" and "Load" give "XML|Load". The
// name must not contain "|", as section 1 ends at the next one.
QString TvykAppServerHelper::GetCommandTypeAndName(const QString& ACommandType,
                                                   const QString& ACommandName) {
    return ACommandType.toUpper() + QLatin1Char('|') + ACommandName;
}

QString TvykAppServerHelper::GetCommandTypeFromString(const QString& ACommandTypeName) {
    return ACommandTypeName.section(QLatin1Char('|'), 0, 0);
}

QString TvykAppServerHelper::GetCommandNameFromString(const QString& ACommandTypeName) {
    return ACommandTypeName.section(QLatin1Char('|'), 1, 1);
}

// Goes through UTF-16 units, not characters. An empty text is valid.
bool TvykAppServerHelper::IsXmlText(const QString& AText) {
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t c = AText[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= AText.size() || !QChar::isLowSurrogate(AText[i + 1].unicode())) {
                return false;
            }
            // A complete pair stands for a character above U+FFFF, which XML allows, so its second
            // half is skipped. A low surrogate without a partner reaches the range test below and
            // fails there, since 0xDC00 lies between 0xD7FF and 0xE000.
            ++i;
            continue;
        }
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD);
        if (!allowed) {
            return false;
        }
    }
    return true;
}
