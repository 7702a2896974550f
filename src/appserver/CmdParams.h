#pragma once

#include "appserver/AppServerConstTypes.h"
#include "appserver/RequestParams.h"
#include "foundation/DatasetOptions.h"
#include "platform/memtable/FieldTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <pugixml.hpp>

#include <cstdint>
#include <memory>

class QIODevice;
class TvykMemTable;

// An XML answer parsed once, where its bytes lie: the document points into
// Buffer, which is no longer the answer's text afterwards.
struct TvykXmlAnswer {
    QByteArray Buffer;
    pugi::xml_document Document;
    bool MayHoldCompactElement = true;  // its text had a "<dataset" somewhere
};

// One parameter of a server command; every value travels as text.
struct TvykCmdParam {
    QString Name;
    QString Value;  // for a dataset parameter: the field list, one name per line
    TFieldType FieldType = TFieldType::ftString;
    TvykMemTable* ValueDataset = nullptr;  // borrowed
    TvykDatasetToOptions DatasetOptions;
};

// The parameters of a command in the order they were added (the order in the
// envelope). Names need not be unique; every lookup takes the first match,
// ignoring case.
struct TvykCmdParamList {
    QList<TvykCmdParam> FList;

    void Clear() { FList.clear(); }
    int Count() const { return static_cast<int>(FList.size()); }
    // Appends a copy; a parameter without name is not added.
    void AddParams(const TvykCmdParam& AParam);

    void Add(const QString& AName, const QString& AValue,
             TFieldType AFieldType = TFieldType::ftString);
    void Add(const QString& AName, const char* AValue) {
        Add(AName, QString::fromUtf8(AValue), TFieldType::ftString);
    }
    void Add(const QString& AName, std::int32_t AValue);
    void Add(const QString& AName, double AValue);
    void Add(const QString& AName, bool AValue);
    void Add(const QString& AName, const QDateTime& AValue);
    void AddVariant(const QString& AName, const QVariant& AValue);
    // The stream's whole content as text (one character per byte); empty without a stream.
    void Add(const QString& AName, QIODevice* AValue);
    void Add(const QString& AName, TvykMemTable* AValue, const QStringList* AFieldList,
             TvykDatasetToOptions ADatasetOptions);

    QString FindValue(const QString& AName, const QString& ADefault) const;
    QString ValueAsString(const QString& AName, const QString& ADefault) const;
    std::int32_t ValueAsInteger(const QString& AName, std::int32_t ADefault) const;
    double ValueAsDouble(const QString& AName, double ADefault) const;
    bool ValueAsBoolean(const QString& AName, bool ADefault) const;
    QDateTime ValueAsDateTime(const QString& AName, const QDateTime& ADefault) const;
    bool ValueAsStream(const QString& AName, QIODevice* AValue) const;
    bool ValueAsStreamDecodeBase64(const QString& AName, QIODevice* AValue) const;

private:
    const TvykCmdParam* Find(const QString& AName) const;
};

// The parameters of one server command.
struct TvykAppServerCmdParams {
    TvykAuthentication Authentication = TvykAuthentication::atIntVykAppServerToken;
    QString Cmd;
    TvykASCmdOptions CmdOptions;
    TvykASCmdType CmdType = TvykASCmdType::ctXml;
    QString Host;
    TvykCmdParamList ParamList;
    std::int32_t Timeout = 0;
    QString Token;

    // Resets everything but the parameter list.
    void Init();
    // Init, then the caller's own token in the Authorization header.
    void InitVykUserMode();
};

// The result of one server command.
struct TvykAppServerCmdResult {
    bool FSuccess = false;
    QString FErrorText;
    // The whole answer envelope as UTF-8 bytes; empty for an XML answer, whose
    // parsed document FXml holds it instead (Data() prints it when asked).
    QByteArray FData;
    std::shared_ptr<const TvykXmlAnswer> FXml;  // shared by copies of the result
    QString FErrorCode;
    TvykCmdParamList FContentParamList;  // the answer's plain result values
    // The command is known not to have been carried out: the server refused it
    // with an error answer, or it was refused here before sending (a bad address,
    // a value that must not be sent). Any other failure (no answer, an HTTP error,
    // an unreadable answer) leaves open whether the server carried it out.
    bool FNotCarriedOut = false;
    // The command never reached the server: no connection to it came about (name
    // not resolved, connection refused, no secure session). It is not carried out
    // either, but FNotCarriedOut stays false: callers read that as the server's
    // refusal, and this is none.
    bool FNotSent = false;

    void SetSuccess();
    void SetError(const QString& AErrorCode, const QString& AErrorText);
    // Success with the answer; the content parameters are read from its "Result".
    void SetData(const QString& AData, TvykASCmdType ADataType);
    // Success with a parsed XML answer; the content parameters are read from it.
    void SetXmlAnswer(std::shared_ptr<const TvykXmlAnswer> AAnswer);
    // The whole answer envelope as UTF-8 bytes.
    QByteArray Data() const;
    QString ErrorCodeText() const { return FErrorCode + QStringLiteral(" - ") + FErrorText; }
    bool LoadFromXML(const pugi::xml_document* AXML);
    bool SaveToXML(pugi::xml_document* AXML) const;
};

// BigBag dosing data of one article.
struct TvykResulArtikelInfoBigBag {
    QString ArtikelNr;
    QString Artikelbez;
    std::int32_t Feinstrom = 0;
    std::int32_t Grobstrom = 0;
    double GF_Umschaltung = 0.0;
    double Nachlauf = 0.0;
    bool Success = false;

    void Init() { *this = TvykResulArtikelInfoBigBag{}; }
};
