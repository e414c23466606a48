/*
 * Implements the serializer's node operations on nlohmann::ordered_json, each node handled as a
 * raw pointer into FDocument. Writing fills the document through Add, which appends to arrays and
 * sets keys on objects, and SaveDocument emits it with DumpAsciiJson. Reading parses the whole
 * stream into FDocument, and each accessor checks the node's JSON type, throwing
 * EXmlSerializationError with the expected and found types.
 */
#include "JsonSerializer.h"

#include "SerialError.h"

#include <QIODevice>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {
[[noreturn]] void RaiseWrongNode(const char* expected, const ordered_json& node) {
    throw EXmlSerializationError(QStringLiteral("Expected a JSON %1, found %2: check the document.")
                                     .arg(QLatin1String(expected), QLatin1String(node.type_name())));
}
} // namespace

std::string DumpAsciiJson(const ordered_json& document) {
    // ensure_ascii escapes everything above 127; the short escapes of control characters (\n, \t, ...)
    // become \u escapes too. Each backslash of the compact output starts exactly one escape.
    const std::string dumped = document.dump(-1, ' ', true);
    std::string out;
    out.reserve(dumped.size());
    for (size_t i = 0; i < dumped.size(); ++i) {
        if (dumped[i] != '\\' || i + 1 == dumped.size()) {
            out += dumped[i];
            continue;
        }
        // Consuming the escaped character here means an escaped backslash is copied as a pair, and
        // its second backslash never starts an escape.
        const char next = dumped[++i];
        const char* code = next == 'b'   ? "08"
                           : next == 'f' ? "0c"
                           : next == 'n' ? "0a"
                           : next == 'r' ? "0d"
                           : next == 't' ? "09"
                                         : nullptr;
        if (code) {
            out += "\\u00";
            out += code;
        } else {
            out += '\\';
            out += next;
        }
    }
    return out;
}

TJsonSerializer::TJsonSerializer(const TTypeInfo& rootType) : TAbstractSerializer(rootType) {}
TJsonSerializer::~TJsonSerializer() = default;

void TJsonSerializer::NewDocument(const QString&) {
    // The root name is ignored: a JSON document starts as an empty root object.
    FDocument = std::make_unique<ordered_json>(ordered_json::object());
}

ordered_json* TJsonSerializer::RootNode() {
    return FDocument.get();
}

size_t TJsonSerializer::ListCount(ordered_json* list) {
    // ReadList calls this before ListItem, so the indexing below sees a checked array.
    if (!list->is_array()) RaiseWrongNode("array", *list);
    return list->size();
}

ordered_json* TJsonSerializer::ListItem(ordered_json* list, size_t index) {
    return &(*list)[index];
}

std::optional<ordered_json*> TJsonSerializer::ChildByName(ordered_json* parent, const QString& name,
                                                          TMemberNodeType) {
    // The node type is ignored, since JSON has only object keys.
    if (!parent->is_object()) RaiseWrongNode("object", *parent);
    const auto it = parent->find(name.toStdString());
    // A missing key is not an error; the caller keeps the member's current value.
    if (it == parent->end()) return std::nullopt;
    return &*it;
}

ordered_json* TJsonSerializer::Add(ordered_json* parent, const QString& name, ordered_json value) {
    // In an array the name is dropped and the value appended; in an object an existing key is
    // overwritten in place, keeping its position.
    if (parent->is_array()) {
        parent->push_back(std::move(value));
        return &parent->back();
    }
    ordered_json& slot = (*parent)[name.toStdString()];
    slot = std::move(value);
    return &slot;
}

ordered_json* TJsonSerializer::AddObjectChild(ordered_json* parent, const QString& name) {
    return Add(parent, name, ordered_json::object());
}

ordered_json* TJsonSerializer::AddListChild(ordered_json* parent, const QString& name) {
    return Add(parent, name, ordered_json::array());
}

void TJsonSerializer::AddInteger(ordered_json* parent, const QString& name, TMemberNodeType, qint64 value) {
    Add(parent, name, value);
}

void TJsonSerializer::AddFloat(ordered_json* parent, const QString& name, TMemberNodeType, double value) {
    Add(parent, name, value);
}

void TJsonSerializer::AddText(ordered_json* parent, const QString& name, TMemberNodeType,
                              const QString& value) {
    Add(parent, name, value.toStdString());
}

qint64 TJsonSerializer::ReadInteger(ordered_json* node) {
    // Only JSON integers pass: 3.0 is rejected here, while ReadFloat accepts both 3 and 3.0.
    if (node->is_number_integer()) return node->get<qint64>();
    RaiseWrongNode("integer", *node);
}

double TJsonSerializer::ReadFloat(ordered_json* node) {
    if (node->is_number()) return node->get<double>();
    RaiseWrongNode("number", *node);
}

QString TJsonSerializer::ReadText(ordered_json* node) {
    if (node->is_string()) return QString::fromStdString(node->get_ref<const std::string&>());
    // Example: 42 reads as "42" and true as "true"; null, arrays and objects fall through to the
    // error.
    if (node->is_primitive() && !node->is_null())
        return QString::fromStdString(node->dump()); // a number or Boolean read as text: its JSON form
    RaiseWrongNode("string", *node);
}

void TJsonSerializer::LoadDocument(QIODevice& stream) {
    ordered_json document = ordered_json::parse(stream.readAll().toStdString(), nullptr, false);
    if (document.is_discarded())
        throw EXmlSerializationError(QStringLiteral("The text is not valid JSON: check or delete the file."));
    if (!document.is_object())
        throw EXmlSerializationError(
            QStringLiteral("The JSON document has no root object: check or delete the file."));
    // Replaced only after both checks, so a failed load leaves the previous document in place.
    FDocument = std::make_unique<ordered_json>(std::move(document));
}

void TJsonSerializer::SaveDocument(QIODevice& stream) {
    const std::string text = DumpAsciiJson(*FDocument);
    // A short write counts as a failure, reported with the device's error text.
    if (stream.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        throw EXmlSerializationError(
            QStringLiteral("Cannot write the JSON document: %1").arg(stream.errorString()));
}
