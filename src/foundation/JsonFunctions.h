#pragma once

#include "foundation/DatasetOptions.h"
#include "foundation/FunctionResult.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

class QIODevice;
class TvykMemTable;

// JSON values keep the order of their pairs, which the message envelope needs.
using TvykJson = nlohmann::ordered_json;

// Datasets in JSON ("DataObject" with "FieldDefs" and "data") and the small JSON
// operations the server messages are built from. A null pointer stands for "no
// object"; names may be paths of names separated by "\".
class TvykJsonFunctions {
public:
    TvykJsonFunctions() = delete;

    // --- datasets ---
    static void WriteDatasetToJsonNode(TvykMemTable* ADataset, TvykJson* ANode,
                                       const QStringList* AFieldList,
                                       TvykDatasetToOptions AOptions);
    // Reads the pair "DataObject" of AJsonNode. The dataset changes only when the
    // whole read succeeds; afterwards it stands on its last record.
    static TvykFunctionResult ReadValueAsDataset(const TvykJson* AJsonNode, TvykMemTable* ADataSet,
                                                 TvykDatasetFromOptions AOptions = {});
    // Reads "vykDaten" \ "Result" [\ AName] of a whole answer.
    static TvykFunctionResult ReadNodeValueAsDataset(const TvykJson* ANode, const QString& AName,
                                                     TvykMemTable* ADataSet,
                                                     bool ARecusiveFindNode = false,
                                                     TvykDatasetFromOptions AOptions = {});
    static TvykFunctionResult ReadNodeValueAsDataset(
        const TvykJson* ANode, const QList<TvykDatasetNodeItem>& ADataSetNodeList);

    // --- objects and arrays ---
    // Replaces a pair of that name by a new empty array at the end.
    static TvykJson* AddArray(TvykJson* AJson, const QString& AName);
    // A new empty object under the name; an existing object of that name is
    // returned as it is (JSON objects cannot hold a name twice).
    static TvykJson* AddObject(TvykJson* AJson, const QString& AName);
    static TvykJson* AddObjectToArray(TvykJson* AJson);
    static bool GetObject(const TvykJson* AJson, const QString& AName,
                          const TvykJson*& AJsonObject);
    static bool GetArray(const TvykJson* AJson, const QString& AName, const TvykJson*& AJSONArray);
    static bool GetArrayElseAdd(TvykJson* AJson, const QString& AName, TvykJson*& AJSONArray);
    static bool GetArrayObject(const TvykJson* AJSONArray, int AIndex,
                               const TvykJson*& AJsonObject);
    static int GetObjectCount(const TvykJson* AJson);
    static bool ReadNameAndValueFromIndex(const TvykJson* AJson, int AIndex, QString& AName,
                                          QString& AValue);
    static QString ReadArrayValueAsString(const TvykJson* AJson, int AIndex);

    // --- texts ---
    // True when the text is a JSON object; parse errors are traced on "Main".
    static bool ReadFromString(const QString& AJSONString, TvykJson& AJson);
    static TvykJson* MakeNewJsonDocument(TvykJson* AJson, const QString& ARootName);
    // One line with every character outside 32..127 as "\u" escape, or indented.
    static QString WriteJsonString(const TvykJson* AJson, bool AReadAbleFormat);
    static QString MakeFormatedJsonString(const TvykJson* AJson);
    static QString MakeFormatedJsonStringFromString(const QString& AJsonString);

    // --- single values (the default when the path finds nothing or JSON null) ---
    static QString ReadValueAsString(const TvykJson* AJson, const QString& AName,
                                     const QString& ADefault = {});
    static qint64 ReadValueAsInteger(const TvykJson* AJson, const QString& AName,
                                     qint64 ADefault = 0);
    static double ReadValueAsFloat(const TvykJson* AJson, const QString& AName,
                                   double ADefault = 0.0);
    static bool ReadValueAsBoolean(const TvykJson* AJson, const QString& AName,
                                   bool ADefault = false);
    static QDate ReadValueAsDate(const TvykJson* AJson, const QString& AName,
                                 const QDate& ADefault = {});
    static QDateTime ReadValueAsDateTime(const TvykJson* AJson, const QString& AName,
                                         const QDateTime& ADefalut = {});
    static bool ReadValueAsStream(const TvykJson* AJson, const QString& AName, QIODevice* AStream);

    static void WriteValueAsString(TvykJson* AJson, const QString& AName, const QString& AValue,
                                   bool DefaultAsNull = false);
    static void WriteValueAsInteger(TvykJson* AJson, const QString& AName, qint64 AValue,
                                    bool DefaultAsNull = false);
    static void WriteValueAsFloat(TvykJson* AJson, const QString& AName, double AValue,
                                  bool DefaultAsNull = false);
    static void WriteValueAsBoolean(TvykJson* AJson, const QString& AName, bool AValue);
    static void WriteValueAsDate(TvykJson* AJson, const QString& AName, const QDate& AValue,
                                 bool DefaultAsNull = false);
    static void WriteValueAsDateIso(TvykJson* AJson, const QString& AName, const QDate& AValue,
                                    bool DefaultAsNull = false);
    static void WriteValueAsDateTime(TvykJson* AJson, const QString& AName, const QDateTime& AValue,
                                     bool DefaultAsNull = false);
    // Base64 of the text's UTF-8 bytes, lines of 76 characters joined by CR LF.
    static void WriteValueAsBase64(TvykJson* AJson, const QString& AName, const QString& AValue);
    static void WriteValueAsNull(TvykJson* AJson, const QString& AName);
    static void WriteValueAsComment(TvykJson* AJson, const QString& AValue);
    static void WriteArrayValueAsString(TvykJson* AJson, const QString& AValue);
    static void WriteArrayValueAsInteger(TvykJson* AJson, qint64 AValue);
};
