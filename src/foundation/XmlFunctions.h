#pragma once

#include "foundation/DatasetOptions.h"
#include "foundation/FunctionResult.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <pugixml.hpp>

#include <memory>
#include <optional>

class QIODevice;
class TvykMemTable;

// Datasets in XML (normal layout "DataObject" and compact layout "dataset") and the
// small XML document operations the server messages are built from. A null
// pugi::xml_node stands for "no node". Texts are UTF-8 in the DOM.
class TvykXmlFunctions {
public:
    TvykXmlFunctions() = delete;

    // --- datasets ---
    // Writes the dataset under ANode; nothing for no dataset or no node. AFieldList
    // (nullptr: none) names fields to leave out, or with dtoFieldListAsIncludeList
    // the fields to write. Leaves the dataset after its last record.
    static void WriteDatasetToXmlNode(TvykMemTable* ADataset, pugi::xml_node ANode,
                                      const QStringList* AFieldList, TvykDatasetToOptions AOptions);
    // The same element as UTF-8 XML text appended to AOut, written directly.
    static void WriteDatasetXml(TvykMemTable* ADataset, const QStringList* AFieldList,
                                TvykDatasetToOptions AOptions, QByteArray& AOut);
    // Reads the "DataObject" (or, compact, "dataset") element into ADataSet. The
    // dataset changes only when the whole read succeeds; on failure it stays as it
    // was and Info says why.
    static TvykFunctionResult ReadValueAsDataset(pugi::xml_node ANode, TvykMemTable* ADataSet,
                                                 TvykDatasetFromOptions AOptions = {});
    // Finds the slot ANodeName (empty: none) below ANode, then its "dataset" or
    // "DataObject" element, and reads it.
    static TvykFunctionResult ReadNodeValueAsDataset(pugi::xml_node ANode, const QString& ANodeName,
                                                     TvykMemTable* ADataSet, bool ARecusiveFindNode,
                                                     TvykDatasetFromOptions AOptions = {});
    // Reads the slots in order with the recursive search; stops at the first failure.
    static TvykFunctionResult ReadNodeValueAsDataset(
        pugi::xml_node ANode, const QList<TvykDatasetNodeItem>& ADataSetNodeList,
        TvykDatasetFromOptions AOptions = {});
    // False when the XML text cannot hold a "dataset" element, in any case.
    static bool MayHoldCompactElement(QByteArrayView AXmlText);
    // Assigns the texts of ANodeZusatzDaten's children to the same-named fields of
    // the current record (which must be in edit or insert mode); no post.
    static void CheckAndAddDatenToDatasetFromXmlNode(TvykMemTable* ADataset,
                                                     pugi::xml_node ANodeZusatzDaten,
                                                     const QStringList* ADontAdd);

    // --- documents and nodes ---
    static std::unique_ptr<pugi::xml_document> MakeNewXmlDocument(const QString& ARootName,
                                                                  bool AReadAbleFormat);
    // Documents are parsed with parse_embed_pcdata: an element whose only content
    // is text holds that text as its own value (text() and child_value() read it)
    // instead of a pcdata child. Walks over children must allow for both.
    static constexpr unsigned int kParseOptions = pugi::parse_default | pugi::parse_embed_pcdata;
    static bool LoadFromString(const QString& AXmlString, pugi::xml_document& AXmlDocument);
    // Parses the UTF-8 bytes where they lie: the document points into AXmlBytes,
    // which must outlive it and not change while it is used.
    static bool LoadFromBytesInPlace(QByteArray& AXmlBytes, pugi::xml_document& AXmlDocument,
                                     qsizetype AStart = 0);
    static QString WriteXmlString(const pugi::xml_node& AXml, bool AReadAbleFormat);
    // Writes the document's XML text to the file in the given encoding, creating
    // the file's folder when missing. The file is replaced atomically; false, with
    // the old file left as it was, when it cannot be written.
    static bool SaveToFile(
        const pugi::xml_node& Axml, const QString& AFileName,
        std::optional<QStringConverter::Encoding> AEncoding = QStringConverter::Utf8);
    // Validates nothing: a reset result (Success false, Info empty).
    static TvykFunctionResult ValidateXml(const QString& AXmlString, const QString& AXSDString);
    static pugi::xml_node AddNode(pugi::xml_node ANode, const QString& AName);
    static void AddNodesToNode(pugi::xml_node AParentNode, pugi::xml_node AFromNode);
    // The document's top-level element of exactly that name.
    static bool GetNode(const pugi::xml_document& AXml, const QString& AName,
                        pugi::xml_node& AXmlNode);
    // A path of names separated by "\", each a direct child of the one before.
    static bool GetNode(pugi::xml_node AXml, const QString& AName, pugi::xml_node& AXmlNode);
    static bool NodeExists(pugi::xml_node ANode, const QString& AName);
    static QString GetNodeName(pugi::xml_node ANode);
    // The node itself or the first node of its subtree (depth first, document
    // order) named SearchNodeName, ignoring case.
    static pugi::xml_node RecursiveFindNode(pugi::xml_node ANode, const QString& SearchNodeName);
    static pugi::xml_node RenameNode(pugi::xml_node ANode, const QString& ANewName,
                                     bool AEmptyValue);

    // --- attributes ---
    static QString ReadAttributeString(pugi::xml_node ANode, const QString& AAttributeName,
                                       const QString& ADefault);
    // Throws EvykFehler for a text that is no integer.
    static int ReadAttributeInteger(pugi::xml_node ANode, const QString& AAttributeName,
                                    int ADefault);
    static double ReadAttributeFloat(pugi::xml_node ANode, const QString& AAttributeName,
                                     double ADefault);
    // Throws EvykFehler for a text that is no Boolean.
    static bool ReadAttributeBoolean(pugi::xml_node ANode, const QString& AAttributeName,
                                     bool ADefault);
    static QDateTime ReadAttributeDateTime(pugi::xml_node ANode, const QString& AAttributeName,
                                           const QDateTime& ADefault);
    static QDateTime ReadAttributeDateTimeUTC(pugi::xml_node ANode, const QString& AAttributeName,
                                              const QDateTime& ADefault);
    static void WriteAttributeString(pugi::xml_node ANode, const QString& AAttributeName,
                                     const QString& AValue, const QString& ADefault = {});
    static void WriteAttributeInteger(pugi::xml_node ANode, const QString& AAttributeName,
                                      qint64 AValue);
    static void WriteAttributeFloat(pugi::xml_node ANode, const QString& AAttributeName,
                                    double AValue);
    static void WriteAttributeBoolean(pugi::xml_node ANode, const QString& AAttributeName,
                                      bool AValue);
    static void WriteAttributeDate(pugi::xml_node ANode, const QString& AAttributeName,
                                   const QDate& AValue);
    static void WriteAttributeDateTime(pugi::xml_node ANode, const QString& AAttributeName,
                                       const QDateTime& AValue);

    // --- values of a named child element ---
    static QString ReadNodeValueAsString(pugi::xml_node ANode, const QString& ANodeName,
                                         const QString& ADefault);
    static int ReadNodeValueAsInteger(pugi::xml_node ANode, const QString& ANodeName, int ADefault);
    static double ReadNodeValueAsFloat(pugi::xml_node ANode, const QString& ANodeName,
                                       double ADefault);
    static bool ReadNodeValueAsBoolean(pugi::xml_node ANode, const QString& ANodeName,
                                       bool ADefault);
    // A "Z" text gives a UTC date-time, others local time; a bad text the zero value.
    static QDateTime ReadNodeValueAsDateTime(pugi::xml_node ANode, const QString& ANodeName,
                                             const QDateTime& ADefault);
    static QDateTime ReadNodeValueAsDateTimeUTC(pugi::xml_node ANode, const QString& ANodeName,
                                                const QDateTime& ADefault);
    static QString ReadNodeValueAsBase64(pugi::xml_node ANode, const QString& ANodeName,
                                         const QString& ADefault);
    static bool ReadNodeValueAsStream(pugi::xml_node ANode, const QString& ANodeName,
                                      QIODevice* AStream);

    // --- values of the node itself ---
    static QString ReadValueAsString(pugi::xml_node ANode, const QString& ADefault = {});
    static int ReadValueAsInteger(pugi::xml_node ANode, int ADefault = 0);
    static double ReadValueAsFloat(pugi::xml_node ANode, double ADefault = 0.0);
    static double ReadValueAsFloatExt(pugi::xml_node ANode, QChar ADecimalSeparator,
                                      QChar AThousandSeparator, double ADefault);
    static bool ReadValueAsBoolean(pugi::xml_node ANode, bool ADefault = false);
    // "yyyy-mm-dd"; the zero date 1899-12-30 for a text that is no date.
    static QDate ReadValueAsDate(pugi::xml_node ANode, const QDate& ADefault = {});
    // Throw EvykFehler for a text that is no XML date-time.
    static QDateTime ReadValueAsDateTime(pugi::xml_node ANode, const QDateTime& ADefault = {});
    static QDateTime ReadValueAsDateTimeUTC(pugi::xml_node ANode, const QDateTime& ADefault = {});
    static bool ReadValueAsStream(pugi::xml_node ANode, QIODevice* AStream);

    // --- writers ---
    static void WriteNodeValueAsString(pugi::xml_node ANode, const QString& ANodeName,
                                       const QString& AValue, bool AWriteNullValues = false);
    static void WriteNodeValueAsInteger(pugi::xml_node ANode, const QString& ANodeName,
                                        qint64 AValue);
    static void WriteNodeValueAsFloat(pugi::xml_node ANode, const QString& ANodeName,
                                      double AValue);
    static void WriteNodeValueAsBoolean(pugi::xml_node ANode, const QString& ANodeName,
                                        bool AValue);
    static void WriteNodeValueAsDate(pugi::xml_node ANode, const QString& ANodeName,
                                     const QDate& AValue, bool AWriteNullValues = false);
    static void WriteNodeValueAsDateTime(pugi::xml_node ANode, const QString& ANodeName,
                                         const QDateTime& AValue, bool AWriteNullValues = false);
    // Base64 of the text's UTF-8 bytes, lines of 76 characters joined by CR LF.
    static void WriteNodeValueAsBase64(pugi::xml_node ANode, const QString& ANodeName,
                                       const QString& AValue);
    static void WriteNodeValueAsStream(pugi::xml_node ANode, const QString& ANodeName,
                                       QIODevice* AValue);
    static pugi::xml_node WriteNodeValueAsCDATA(pugi::xml_node ANode, const QString& ANodeName,
                                                const QString& AValue);
    static void WriteValueAsString(pugi::xml_node ANode, const QString& AValue,
                                   const QString& ADefault = {});
    static void WriteValueAsFloat(pugi::xml_node ANode, double AValue);
    static void WriteValueAsComment(pugi::xml_node ANode, const QString& AValue);
    static QString DateTimeToString(const QDateTime& ADateTime);
    // XML date-time to local time; throws EvykFehler for a text that is no date-time.
    static QDateTime StringToDateTime(const QString& AString);
};
