#pragma once

#include "appserver/AppServerConstTypes.h"
#include "foundation/JsonFunctions.h"

#include <pugixml.hpp>

// Text, XML and JSON forms of the command-option set.
class TvykCmdOptionsHelper {
public:
    TvykCmdOptionsHelper() = delete;

    // Names in declaration order joined by ",", no blanks; empty for the empty set.
    static QString SetToText(TvykASCmdOptions ASet);
    // Adds every named option to ASet; an unknown name leaves ASet unchanged and
    // gives false.
    static bool TextToSet(const QString& AText, TvykASCmdOptions& ASet);
    static void WriteSetToXmlNode(pugi::xml_node ANode, const QString& AName,
                                  const QString& AItemName, TvykASCmdOptions ASet);
    static void WriteSetToJsonArray(TvykJson* AObject, const QString& AName, TvykASCmdOptions ASet);
    static bool ReadSetFromXmlNode(pugi::xml_node ANode, const QString& AName,
                                   const QString& AItemName, TvykASCmdOptions& ASet);
    static bool ReadSetFromJsonArray(const TvykJson* AObject, const QString& AName,
                                     TvykASCmdOptions& ASet);
};
