// The single-value half of TvykJsonFunctions: objects, arrays, texts and values.

#include "foundation/JsonFunctions.h"

#include "foundation/DatasetValueText.h"
#include "foundation/StreamFunctions.h"
#include "foundation/Trace.h"
#include "foundation/TypUmwandlung.h"

#include <QBuffer>

namespace {

using Tuf = TvykTypUmwandlungFunction;

// Deeper texts are refused: writing them back would recurse that deep.
constexpr int kMaxNesting = 512;

std::string Key(const QString& name) {
    return name.toStdString();
}

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The value at a path of names, each looked up in the object reached so far.
const TvykJson* Find(const TvykJson* json, const QString& path) {
    const TvykJson* current = json;
    // The path "A\B" finds B inside the object A. An empty path splits into one empty name, so it
    // looks for a member with an empty key and does not return the start object.
    for (const QString& name : path.split(u'\\')) {
        // Catches both a name not found in the previous step and a path that leads through a value
        // that is no object.
        if (current == nullptr || !current->is_object()) {
            return nullptr;
        }
        const auto it = current->find(Key(name));
        current = it != current->end() ? &*it : nullptr;
    }
    // JSON null counts as missing, so the readers built on this return their default for it.
    return current != nullptr && !current->is_null() ? current : nullptr;
}

// Counts brackets in the raw text, so the depth is known before a parse tree exists. Brackets
// inside strings do not count: {"a":[1,{"b":"[["}]} has depth 3. Scanning bytes works because
// UTF-8 uses no ASCII byte within a longer character.
int NestingDepth(const QByteArray& text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

// Strings come back without quotes, other scalars as their JSON literal (12.5, true, and "null"
// for null). Objects and arrays give an empty text.
QString ScalarText(const TvykJson& value) {
    if (value.is_string()) {
        return FromStd(value.get<std::string>());
    }
    if (value.is_object() || value.is_array()) {
        return {};
    }
    return FromStd(value.dump());
}

// Shared by the WriteValueAs methods; does nothing unless json is an object. The name is a single
// key here: a backslash is part of it and not a path separator as in Find.
void Set(TvykJson* json, const QString& name, TvykJson value) {
    if (json != nullptr && json->is_object()) {
        (*json)[Key(name)] = std::move(value);  // in place when the name exists
    }
}

// An invalid date counts as day zero, so both become null under DefaultAsNull.
bool IsZeroDate(const QDate& date) {
    return !date.isValid() || date == QDate(1899, 12, 30);
}

}  // namespace

// ---------------------------------------------------------------- objects and arrays

TvykJson* TvykJsonFunctions::AddArray(TvykJson* AJson, const QString& AName) {
    if (AJson == nullptr || !AJson->is_object()) {
        return nullptr;
    }
    // Erasing first drops the old value, so the array starts empty, and where the object keeps
    // insertion order it moves to the end. Pointers into the old value become invalid.
    AJson->erase(Key(AName));
    return &((*AJson)[Key(AName)] = TvykJson::array());
}

// Unlike AddArray, this keeps an existing object with its members, so repeated calls add to the
// same object. A value of another type is replaced by an empty object.
TvykJson* TvykJsonFunctions::AddObject(TvykJson* AJson, const QString& AName) {
    if (AJson == nullptr || !AJson->is_object()) {
        return nullptr;
    }
    TvykJson& value = (*AJson)[Key(AName)];
    if (!value.is_object()) {
        value = TvykJson::object();
    }
    return &value;
}

TvykJson* TvykJsonFunctions::AddObjectToArray(TvykJson* AJson) {
    if (AJson == nullptr || !AJson->is_array()) {
        return nullptr;
    }
    AJson->push_back(TvykJson::object());
    // Points into the array's storage and is valid until the array grows again; fill the object
    // before adding the next one.
    return &AJson->back();
}

// A value of another type counts as not found, and AJsonObject is then null, whatever it held
// before.
bool TvykJsonFunctions::GetObject(const TvykJson* AJson, const QString& AName,
                                  const TvykJson*& AJsonObject) {
    const TvykJson* found = Find(AJson, AName);
    AJsonObject = found != nullptr && found->is_object() ? found : nullptr;
    return AJsonObject != nullptr;
}

bool TvykJsonFunctions::GetArray(const TvykJson* AJson, const QString& AName,
                                 const TvykJson*& AJSONArray) {
    const TvykJson* found = Find(AJson, AName);
    AJSONArray = found != nullptr && found->is_array() ? found : nullptr;
    return AJSONArray != nullptr;
}

// True means the array was already there, false that an empty one was put in its place, also over
// a value of another type. After false, AJSONArray is still usable unless AJson is null or no
// object, in which case it is null.
bool TvykJsonFunctions::GetArrayElseAdd(TvykJson* AJson, const QString& AName,
                                        TvykJson*& AJSONArray) {
    const TvykJson* found = nullptr;
    if (GetArray(AJson, AName, found)) {
        AJSONArray = const_cast<TvykJson*>(found);  // found inside the caller's own AJson
        return true;
    }
    AJSONArray = AddArray(AJson, AName);
    return false;
}

bool TvykJsonFunctions::GetArrayObject(const TvykJson* AJSONArray, int AIndex,
                                       const TvykJson*& AJsonObject) {
    AJsonObject = nullptr;
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (AJSONArray == nullptr || !AJSONArray->is_array() || AIndex < 0 ||
        static_cast<std::size_t>(AIndex) >= AJSONArray->size()) {
        return false;
    }
    const TvykJson& element = (*AJSONArray)[static_cast<std::size_t>(AIndex)];
    AJsonObject = element.is_object() ? &element : nullptr;
    return AJsonObject != nullptr;
}

int TvykJsonFunctions::GetObjectCount(const TvykJson* AJson) {
    return AJson != nullptr && AJson->is_object() ? static_cast<int>(AJson->size()) : 0;
}

// On false, AName and AValue keep what they held. A member that is an object or array returns true
// with an empty AValue.
bool TvykJsonFunctions::ReadNameAndValueFromIndex(const TvykJson* AJson, int AIndex, QString& AName,
                                                  QString& AValue) {
    if (AJson == nullptr || !AJson->is_object() || AIndex < 0 ||
        static_cast<std::size_t>(AIndex) >= AJson->size()) {
        return false;
    }
    auto it = AJson->begin();
    // Object iterators move one member at a time, so reading all members by index takes quadratic
    // time.
    std::advance(it, AIndex);
    AName = FromStd(it.key());
    AValue = ScalarText(it.value());
    return true;
}

QString TvykJsonFunctions::ReadArrayValueAsString(const TvykJson* AJson, int AIndex) {
    if (AJson == nullptr || !AJson->is_array() || AIndex < 0 ||
        static_cast<std::size_t>(AIndex) >= AJson->size()) {
        return {};
    }
    // A null element gives the text "null", since this path does not go through Find.
    return ScalarText((*AJson)[static_cast<std::size_t>(AIndex)]);
}

// ---------------------------------------------------------------- texts

bool TvykJsonFunctions::ReadFromString(const QString& AJSONString, TvykJson& AJson) {
    const QByteArray text = AJSONString.toUtf8();
    QString error;
    // Checked before parsing, so a text that is too deep does not get as far as building a tree.
    if (NestingDepth(text) > kMaxNesting) {
        error = QStringLiteral("JSON-Text ist tiefer als %1 Ebenen verschachtelt").arg(kMaxNesting);
    } else {
        // The last argument switches exceptions off; a syntax error then yields a discarded value,
        // tested below. AJson is assigned on success alone, so a failed read leaves it unchanged.
        TvykJson parsed =
            TvykJson::parse(text.constData(), text.constData() + text.size(), nullptr, false);
        if (parsed.is_object()) {
            AJson = std::move(parsed);
            return true;
        }
        if (parsed.is_discarded()) {
            error = QStringLiteral("kein gültiger JSON-Text");
        } else {
            return false;  // valid JSON, but no object
        }
    }
    TvykTrace::Main().LogError(QStringLiteral("TvykJsonFunction.ReadFromString: ") + error);
    return false;
}

// Returns the node to write into: AJson itself without a root name, otherwise the object of that
// name, which is created when needed.
TvykJson* TvykJsonFunctions::MakeNewJsonDocument(TvykJson* AJson, const QString& ARootName) {
    if (AJson == nullptr || ARootName.isEmpty()) {
        return AJson;
    }
    return AddObject(AJson, ARootName);
}

QString TvykJsonFunctions::WriteJsonString(const TvykJson* AJson, bool AReadAbleFormat) {
    if (AJson == nullptr) {
        return {};
    }
    return AReadAbleFormat
               ? MakeFormatedJsonString(AJson)
               : FromStd(AJson->dump(-1, ' ', true, TvykJson::error_handler_t::replace));
}

QString TvykJsonFunctions::MakeFormatedJsonString(const TvykJson* AJson) {
    return AJson == nullptr
               ? QString()
               : FromStd(AJson->dump(2, ' ', false, TvykJson::error_handler_t::replace));
}

// A text that cannot be read as a JSON object comes back unchanged.
QString TvykJsonFunctions::MakeFormatedJsonStringFromString(const QString& AJsonString) {
    TvykJson json;
    return ReadFromString(AJsonString, json) ? MakeFormatedJsonString(&json) : AJsonString;
}

// ---------------------------------------------------------------- single values

QString TvykJsonFunctions::ReadValueAsString(const TvykJson* AJson, const QString& AName,
                                             const QString& ADefault) {
    const TvykJson* value = Find(AJson, AName);
    // A number or Boolean is returned as its literal, so 5 reads as "5". Objects and arrays give
    // the default.
    return value != nullptr && !value->is_structured() ? ScalarText(*value) : ADefault;
}

qint64 TvykJsonFunctions::ReadValueAsInteger(const TvykJson* AJson, const QString& AName,
                                             qint64 ADefault) {
    const TvykJson* value = Find(AJson, AName);
    // Integer literals are taken directly and strings are trimmed and converted, so " 42 " gives
    // 42. The literal 12.7 and the text "12.5" both give the default, without rounding.
    if (value != nullptr && value->is_number_integer()) {
        return value->get<qint64>();
    }
    bool ok = false;
    const qint64 number =
        value != nullptr && value->is_string() ? ScalarText(*value).trimmed().toLongLong(&ok) : 0;
    return ok ? number : ADefault;
}

double TvykJsonFunctions::ReadValueAsFloat(const TvykJson* AJson, const QString& AName,
                                           double ADefault) {
    const TvykJson* value = Find(AJson, AName);
    if (value != nullptr && value->is_number()) {
        return value->get<double>();
    }
    return value != nullptr && value->is_string()
               ? Tuf::vykStrToFloatDef(ScalarText(*value), ADefault)
               : ADefault;
}

// Accepts the literals true and false; the text "true" or the number 1 gives the default.
bool TvykJsonFunctions::ReadValueAsBoolean(const TvykJson* AJson, const QString& AName,
                                           bool ADefault) {
    const TvykJson* value = Find(AJson, AName);
    return value != nullptr && value->is_boolean() ? value->get<bool>() : ADefault;
}

QDate TvykJsonFunctions::ReadValueAsDate(const TvykJson* AJson, const QString& AName,
                                         const QDate& ADefault) {
    const TvykJson* value = Find(AJson, AName);
    if (value == nullptr || !value->is_string()) {
        return ADefault;
    }
    const QDate date = Tuf::StrToDateYYYY_MM_DD(ScalarText(*value));
    // Two different fallbacks: a missing or non-text value gives ADefault, but a text that is no
    // valid date gives 1899-12-30.
    return date.isValid() ? date : QDate(1899, 12, 30);
}

QDateTime TvykJsonFunctions::ReadValueAsDateTime(const TvykJson* AJson, const QString& AName,
                                                 const QDateTime& ADefalut) {
    const TvykJson* value = Find(AJson, AName);
    const auto dateTime = value != nullptr && value->is_string()
                              ? TvykDatasetValueText::XmlToDateTime(ScalarText(*value))
                              : std::nullopt;
    // Unlike ReadValueAsDate, a text that cannot be converted gives the default as well.
    return dateTime.value_or(ADefalut);
}

bool TvykJsonFunctions::ReadValueAsStream(const TvykJson* AJson, const QString& AName,
                                          QIODevice* AStream) {
    const QString text = ReadValueAsString(AJson, AName);
    // With no stream, or a missing or empty value, the result is false and nothing is decoded.
    return AStream != nullptr && !text.isEmpty() &&
           TvykStreamFunctions::Base64StringToStream(text, AStream);
}

// With DefaultAsNull an empty text is stored as null, which the readers treat as missing and
// answer with their own default. The other writers with this flag do the same for 0 and for day
// zero.
void TvykJsonFunctions::WriteValueAsString(TvykJson* AJson, const QString& AName,
                                           const QString& AValue, bool DefaultAsNull) {
    Set(AJson, AName, DefaultAsNull && AValue.isEmpty() ? TvykJson() : TvykJson(Key(AValue)));
}

void TvykJsonFunctions::WriteValueAsInteger(TvykJson* AJson, const QString& AName, qint64 AValue,
                                            bool DefaultAsNull) {
    Set(AJson, AName, DefaultAsNull && AValue == 0 ? TvykJson() : TvykJson(AValue));
}

void TvykJsonFunctions::WriteValueAsFloat(TvykJson* AJson, const QString& AName, double AValue,
                                          bool DefaultAsNull) {
    // NaN and infinity have no JSON form and come out as null when the tree is written as text.
    Set(AJson, AName, DefaultAsNull && AValue == 0.0 ? TvykJson() : TvykJson(AValue));
}

void TvykJsonFunctions::WriteValueAsBoolean(TvykJson* AJson, const QString& AName, bool AValue) {
    Set(AJson, AName, AValue);
}

void TvykJsonFunctions::WriteValueAsDate(TvykJson* AJson, const QString& AName, const QDate& AValue,
                                         bool DefaultAsNull) {
    // An invalid date is written as "1899-12-30" unless DefaultAsNull turns it into null.
    const QDate date = AValue.isValid() ? AValue : QDate(1899, 12, 30);
    Set(AJson, AName,
        DefaultAsNull && IsZeroDate(AValue)
            ? TvykJson()
            : TvykJson(Key(date.toString(QStringLiteral("yyyy-MM-dd")))));
}

// Same rules as WriteValueAsDate but without separators: 5 March 2024 becomes "20240305" instead
// of "2024-03-05".
void TvykJsonFunctions::WriteValueAsDateIso(TvykJson* AJson, const QString& AName,
                                            const QDate& AValue, bool DefaultAsNull) {
    const QDate date = AValue.isValid() ? AValue : QDate(1899, 12, 30);
    Set(AJson, AName,
        DefaultAsNull && IsZeroDate(AValue)
            ? TvykJson()
            : TvykJson(Key(date.toString(QStringLiteral("yyyyMMdd")))));
}

void TvykJsonFunctions::WriteValueAsDateTime(TvykJson* AJson, const QString& AName,
                                             const QDateTime& AValue, bool DefaultAsNull) {
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    // An invalid value and day zero at midnight count as empty; day zero with another time of day
    // is a real value and is written.
    const bool isZero = !AValue.isValid() || AValue == zero;
    Set(AJson, AName,
        DefaultAsNull && isZero
            ? TvykJson()
            : TvykJson(Key(TvykDatasetValueText::DateTimeToXml(AValue.isValid() ? AValue : zero))));
}

void TvykJsonFunctions::WriteValueAsBase64(TvykJson* AJson, const QString& AName,
                                           const QString& AValue) {
    QByteArray bytes = AValue.toUtf8();
    // The buffer works on bytes without copying it, so bytes must stay alive and unchanged until
    // the encoding is done. What is encoded is the UTF-8 form, so "ü" counts as two bytes.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Set(AJson, AName, Key(TvykStreamFunctions::StreamToBase64String(&buffer)));
}

// The name stays in the object, but the readers treat it as missing.
void TvykJsonFunctions::WriteValueAsNull(TvykJson* AJson, const QString& AName) {
    Set(AJson, AName, TvykJson());
}

// Attaches the comment to the member that is last at this moment: after "Menge" it is stored as
// "_Menge". Call it right after writing the value it belongs to. An empty object has no such
// member and stays empty.
void TvykJsonFunctions::WriteValueAsComment(TvykJson* AJson, const QString& AValue) {
    if (AJson == nullptr || !AJson->is_object() || AJson->empty()) {
        return;
    }
    // The key is copied, because the insertion below may move the members.
    const std::string last = (--AJson->end()).key();
    (*AJson)["_" + last] = Key(AValue);
}

// Appends at the end; anything but an array is left untouched.
void TvykJsonFunctions::WriteArrayValueAsString(TvykJson* AJson, const QString& AValue) {
    if (AJson != nullptr && AJson->is_array()) {
        AJson->push_back(Key(AValue));
    }
}

void TvykJsonFunctions::WriteArrayValueAsInteger(TvykJson* AJson, qint64 AValue) {
    if (AJson != nullptr && AJson->is_array()) {
        AJson->push_back(AValue);
    }
}
