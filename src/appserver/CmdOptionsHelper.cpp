/*
 * Converts a set of command options to and from comma-separated text, an XML list and a JSON
 * array. Every direction goes through the table vykASCmdOptionNames, which pairs each flag with
 * its name, so written names follow the table's order. Both list readers gather the names first
 * and leave their meaning to TextToSet, which adds to the given set and takes over either all
 * names or none.
 */
#include "appserver/CmdOptionsHelper.h"

#include "foundation/Trace.h"
#include "foundation/XmlFunctions.h"

#include <QStringList>

QString TvykCmdOptionsHelper::SetToText(TvykASCmdOptions ASet) {
    QStringList names;
    for (const auto& [option, name] : vykASCmdOptionNames) {
        if (ASet.testFlag(option)) {
            names << name;
        }
    }
    return names.join(QLatin1Char(','));
}

bool TvykCmdOptionsHelper::TextToSet(const QString& AText, TvykASCmdOptions& ASet) {
    // Options are gathered in a copy: if the second of two names is unknown, the first is already
    // in result but has not reached ASet.
    TvykASCmdOptions result = ASet;
    for (const QString& part : AText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Blanks around a name are allowed, but case must match. A part made of blanks alone is
        // not skipped by the split and is looked up as an empty name; the list readers drop such
        // entries beforehand.
        const QString name = part.trimmed();
        const auto it = std::find_if(vykASCmdOptionNames.begin(), vykASCmdOptionNames.end(),
                                     [&name](const auto& entry) { return entry.second == name; });
        if (it == vykASCmdOptionNames.end()) {
            TvykTrace::Main().LogError(
                QStringLiteral("StringToSetOfEnum: '%1' is no command option").arg(name));
            return false;
        }
        result |= it->first;
    }
    ASet = result;
    return true;
}

void TvykCmdOptionsHelper::WriteSetToXmlNode(pugi::xml_node ANode, const QString& AName,
                                             const QString& AItemName, TvykASCmdOptions ASet) {
    // The list element is created even for an empty set; MakeCmdForAppServerAsXml avoids that by
    // not calling.
    pugi::xml_node list = TvykXmlFunctions::AddNode(ANode, AName);
    for (const auto& [option, name] : vykASCmdOptionNames) {
        if (ASet.testFlag(option)) {
            TvykXmlFunctions::AddNode(list, AItemName).text().set(name.toStdString().c_str());
        }
    }
}

void TvykCmdOptionsHelper::WriteSetToJsonArray(TvykJson* AObject, const QString& AName,
                                               TvykASCmdOptions ASet) {
    TvykJson* array = TvykJsonFunctions::AddArray(AObject, AName);
    for (const auto& [option, name] : vykASCmdOptionNames) {
        if (array != nullptr && ASet.testFlag(option)) {
            TvykJsonFunctions::WriteArrayValueAsString(array, name);
        }
    }
}

// False means a missing list or an unknown name. A list without usable entries gives true and
// leaves ASet as it was.
bool TvykCmdOptionsHelper::ReadSetFromXmlNode(pugi::xml_node ANode, const QString& AName,
                                              const QString& AItemName, TvykASCmdOptions& ASet) {
    pugi::xml_node list;
    if (!TvykXmlFunctions::GetNode(ANode, AName, list)) {
        return false;
    }
    QStringList names;
    for (pugi::xml_node item : list.children()) {
        if (item.type() != pugi::node_element) {
            continue;
        }
        // An empty AItemName accepts every child element; otherwise elements with other names are
        // passed over without an error.
        if (!AItemName.isEmpty() &&
            QString::fromUtf8(item.name()).compare(AItemName, Qt::CaseInsensitive) != 0) {
            continue;
        }
        const QString text = QString::fromUtf8(item.child_value()).trimmed();
        if (!text.isEmpty()) {
            names << text;
        }
    }
    // The joined text is split again at each comma, so one item holding two names separated by a
    // comma counts as two options.
    return names.isEmpty() || TextToSet(names.join(QLatin1Char(',')), ASet);
}

// Follows the same rules as ReadSetFromXmlNode: a missing array gives false, an empty one true.
bool TvykCmdOptionsHelper::ReadSetFromJsonArray(const TvykJson* AObject, const QString& AName,
                                                TvykASCmdOptions& ASet) {
    const TvykJson* array = nullptr;
    if (!TvykJsonFunctions::GetArray(AObject, AName, array)) {
        return false;
    }
    QStringList names;
    for (int i = 0; i < static_cast<int>(array->size()); ++i) {
        const QString text = TvykJsonFunctions::ReadArrayValueAsString(array, i).trimmed();
        if (!text.isEmpty()) {
            names << text;
        }
    }
    return names.isEmpty() || TextToSet(names.join(QLatin1Char(',')), ASet);
}
