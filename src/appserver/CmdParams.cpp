/*
 * Holds the parameters of a command and the result of its answer. Each value is stored as text
 * with a field type beside it; the Add overloads convert to that text, and the ValueAs functions
 * find a parameter by name and convert back, falling back to a default. A result keeps its answer
 * either as bytes or as a shared parsed document, and on taking one over it fills a parameter list
 * from the text elements in "Result".
 */
#include "appserver/CmdParams.h"

#include "foundation/GermanLocale.h"
#include "foundation/JsonFunctions.h"
#include "foundation/StreamFunctions.h"
#include "foundation/TypUmwandlung.h"
#include "foundation/VariantFunctions.h"
#include "foundation/XmlFunctions.h"

#include <pugixml.hpp>

#include <QIODevice>
#include <QLocale>

// Entries without a name are dropped silently. Duplicate names are kept, and Find returns the
// first of them.
void TvykCmdParamList::AddParams(const TvykCmdParam& AParam) {
    if (!AParam.Name.isEmpty()) {
        FList.append(AParam);
    }
}

void TvykCmdParamList::Add(const QString& AName, const QString& AValue, TFieldType AFieldType) {
    AddParams({AName, AValue, AFieldType, nullptr, {}});
}

// Stored as a string, so MakeCommandJson writes the number in quotes.
void TvykCmdParamList::Add(const QString& AName, std::int32_t AValue) {
    Add(AName, QString::number(AValue), TFieldType::ftString);
}

void TvykCmdParamList::Add(const QString& AName, double AValue) {
    Add(AName, TvykTypUmwandlungFunction::vykFloatToStr(AValue), TFieldType::ftFloat);
}

// These words are what ValueAsBoolean reads back, and the type lets MakeCommandJson write a real
// JSON boolean.
void TvykCmdParamList::Add(const QString& AName, bool AValue) {
    Add(AName, AValue ? QStringLiteral("True") : QStringLiteral("False"), TFieldType::ftBoolean);
}

void TvykCmdParamList::Add(const QString& AName, const QDateTime& AValue) {
    Add(AName, TvykXmlFunctions::DateTimeToString(AValue), TFieldType::ftString);
}

// Picks the Add overload by the variant's stored type. Types without a case, such as 64-bit
// integers, are added as plain text.
void TvykCmdParamList::AddVariant(const QString& AName, const QVariant& AValue) {
    switch (AValue.typeId()) {
        case QMetaType::Short:
        case QMetaType::Int:
            Add(AName, TvykVariantFunctions::vykVarToInt(AValue));
            return;
        case QMetaType::Double:
            Add(AName, TvykVariantFunctions::vykVarToFloat(AValue));
            return;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            Add(AName, TvykVariantFunctions::vykVarToDateTime(AValue));
            return;
        case QMetaType::Bool:
            Add(AName, TvykVariantFunctions::vykVarToBool(AValue));
            return;
        case QMetaType::Float:
            // Numbers on the wire always carry "."; the operator text form would not.
            Add(AName, TvykTypUmwandlungFunction::vykFloatToStr(AValue.toDouble()),
                TFieldType::ftString);
            return;
        default:
            Add(AName, TvykVariantFunctions::vykVarToStr(AValue), TFieldType::ftString);
    }
}

// A null stream still adds the parameter, with an empty value.
void TvykCmdParamList::Add(const QString& AName, QIODevice* AValue) {
    Add(AName, AValue == nullptr ? QString() : TvykStreamFunctions::StreamToString(AValue),
        TFieldType::ftStream);
}

// Only the pointer to the dataset is stored, so the dataset must live until the command text has
// been built. The value field carries the field names joined by line feeds; a null list and an
// empty one both become an empty value.
void TvykCmdParamList::Add(const QString& AName, TvykMemTable* AValue,
                           const QStringList* AFieldList, TvykDatasetToOptions ADatasetOptions) {
    AddParams({AName, AFieldList == nullptr ? QString() : AFieldList->join(QLatin1Char('\n')),
               TFieldType::ftDataSet, AValue, ADatasetOptions});
}

// The pointer leads into FList and may become invalid when a parameter is added or the list is
// cleared.
const TvykCmdParam* TvykCmdParamList::Find(const QString& AName) const {
    const QLocale& locale = vykGermanLocale();
    const QString wanted = locale.toLower(AName);
    for (const TvykCmdParam& param : FList) {
        if (locale.toLower(param.Name) == wanted) {
            return &param;
        }
    }
    return nullptr;
}

// The default applies only when the parameter is missing; one that exists with an empty value
// returns that empty value.
QString TvykCmdParamList::FindValue(const QString& AName, const QString& ADefault) const {
    const TvykCmdParam* param = Find(AName);
    return param == nullptr ? ADefault : param->Value;
}

QString TvykCmdParamList::ValueAsString(const QString& AName, const QString& ADefault) const {
    return FindValue(AName, ADefault);
}

std::int32_t TvykCmdParamList::ValueAsInteger(const QString& AName, std::int32_t ADefault) const {
    bool ok = false;
    // The whole text must be a decimal number within 32 bits: " 42 " gives 42, while "4.5",
    // "3000000000" and an empty text give the default.
    const std::int32_t value = FindValue(AName, QString()).trimmed().toInt(&ok, 10);
    return ok ? value : ADefault;
}

double TvykCmdParamList::ValueAsDouble(const QString& AName, double ADefault) const {
    return TvykTypUmwandlungFunction::vykStrToFloatDef(FindValue(AName, QString()), ADefault);
}

bool TvykCmdParamList::ValueAsBoolean(const QString& AName, bool ADefault) const {
    const QString text = FindValue(AName, QString()).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    double number = 0.0;
    // Numbers count as booleans too: "0" is false and "1" or "2" is true. Text that is no number
    // gives the default.
    return TvykTypUmwandlungFunction::vykStrToFloatTry(text, number) ? number != 0.0 : ADefault;
}

QDateTime TvykCmdParamList::ValueAsDateTime(const QString& AName, const QDateTime& ADefault) const {
    const QString text = FindValue(AName, QString());
    if (text.isEmpty()) {
        return ADefault;
    }
    try {
        return TvykXmlFunctions::StringToDateTime(text);
    } catch (const std::exception&) {
        return ADefault;  // server data never throws out of a reader
    }
}

// A missing or empty parameter gives false and leaves the target stream untouched, so an empty
// stream cannot be told from a missing one.
bool TvykCmdParamList::ValueAsStream(const QString& AName, QIODevice* AValue) const {
    const QString text = FindValue(AName, QString());
    if (AValue == nullptr || text.isEmpty()) {
        return false;
    }
    TvykStreamFunctions::StringToStream(text, AValue);
    return true;
}

bool TvykCmdParamList::ValueAsStreamDecodeBase64(const QString& AName, QIODevice* AValue) const {
    return AValue != nullptr &&
           TvykStreamFunctions::Base64StringToStream(FindValue(AName, QString()), AValue);
}

// Resets the call settings but not ParamList, whose entries stay.
void TvykAppServerCmdParams::Init() {
    Authentication = TvykAuthentication::atIntVykAppServerToken;
    Cmd.clear();
    CmdType = TvykASCmdType::ctXml;
    CmdOptions = {};
    Host.clear();
    Timeout = 0;
    Token.clear();
}

void TvykAppServerCmdParams::InitVykUserMode() {
    // Must come first, because Init sets the authentication itself.
    Init();
    Authentication = TvykAuthentication::atAppServerToken;
}

// Also empties the content parameters, so it has to run before they are filled. The stored answer,
// FData or FXml, is left alone.
void TvykAppServerCmdResult::SetSuccess() {
    FSuccess = true;
    FNotCarriedOut = false;
    FNotSent = false;
    FErrorCode.clear();
    FErrorText.clear();
    FContentParamList.Clear();
}

void TvykAppServerCmdResult::SetError(const QString& AErrorCode, const QString& AErrorText) {
    FSuccess = false;
    FNotCarriedOut = false;
    FNotSent = false;
    FErrorCode = AErrorCode;
    FErrorText = AErrorText;
    FContentParamList.Clear();
}

namespace {

// An element whose content is text only.
bool IsTextElement(pugi::xml_node node) {
    if (node.type() != pugi::node_element) {
        return false;
    }
    // With pugixml's embedding option the text is stored in the element itself and there is no
    // child node. An element without any text fails here and gives no parameter.
    if (!node.first_child()) {
        return *node.value() != '\0';  // the text embedded in the element itself
    }
    // A single child of another kind, be it an element or a comment, rules the element out.
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) {
            return false;
        }
    }
    return true;
}

void AddResultParams(const pugi::xml_document& document, TvykCmdParamList& params) {
    // If the root or "Result" is missing, pugixml gives an empty node and the loop adds nothing.
    const pugi::xml_node result = document.document_element().child("Result");
    for (pugi::xml_node child : result.children()) {
        if (IsTextElement(child)) {
            params.AddVariant(QString::fromUtf8(child.name()),
                              QVariant(QString::fromUtf8(child.child_value())));
        }
    }
}

}  // namespace

// FXml and FData exclude each other, so setting one clears the other. A null answer leaves the
// result successful but without data.
void TvykAppServerCmdResult::SetXmlAnswer(std::shared_ptr<const TvykXmlAnswer> AAnswer) {
    SetSuccess();
    FData.clear();
    FXml = std::move(AAnswer);
    if (FXml) {
        AddResultParams(FXml->Document, FContentParamList);
    }
}

QByteArray TvykAppServerCmdResult::Data() const {
    if (!FXml) {
        return FData;
    }
    // The text is written anew from the document on every call, so it can differ in layout from
    // the bytes received, and repeated calls repeat the work.
    return TvykXmlFunctions::WriteXmlString(FXml->Document, false).toUtf8();
}

// The data is kept even when it cannot be parsed; the result then still counts as a success and
// merely has no content parameters.
void TvykAppServerCmdResult::SetData(const QString& AData, TvykASCmdType ADataType) {
    SetSuccess();
    FData = AData.toUtf8();
    FXml.reset();
    if (ADataType == TvykASCmdType::ctXml) {
        pugi::xml_document document;
        if (TvykXmlFunctions::LoadFromString(AData, document)) {
            AddResultParams(document, FContentParamList);
        }
    } else if (ADataType == TvykASCmdType::ctJSON) {
        TvykJson json;
        const TvykJson* result = nullptr;
        if (!TvykJsonFunctions::ReadFromString(AData, json) ||
            !TvykJsonFunctions::GetObject(&json, QStringLiteral("vykDaten\\Result"), result)) {
            return;
        }
        for (int i = 0; i < TvykJsonFunctions::GetObjectCount(result); ++i) {
            QString name;
            QString value;
            if (TvykJsonFunctions::ReadNameAndValueFromIndex(result, i, name, value)) {
                FContentParamList.AddVariant(name, QVariant(value));
            }
        }
    }
}

// Replaces only the stored answer; the success flag, the error fields and the content parameters
// stay as they are.
bool TvykAppServerCmdResult::LoadFromXML(const pugi::xml_document* AXML) {
    if (AXML == nullptr) {
        return false;
    }
    FData = TvykXmlFunctions::WriteXmlString(*AXML, false).toUtf8();
    FXml.reset();
    return true;
}

bool TvykAppServerCmdResult::SaveToXML(pugi::xml_document* AXML) const {
    if (AXML == nullptr) {
        return false;
    }
    if (FXml) {
        // Makes a deep copy, so the caller may change AXML without affecting the shared answer.
        AXML->reset(FXml->Document);
        return true;
    }
    // load_buffer parses a copy of the bytes and leaves FData unchanged. The old content of AXML
    // is gone even if parsing fails and false is returned.
    return static_cast<bool>(AXML->load_buffer(FData.constData(), std::size_t(FData.size()),
                                               TvykXmlFunctions::kParseOptions,
                                               pugi::encoding_utf8));
}
