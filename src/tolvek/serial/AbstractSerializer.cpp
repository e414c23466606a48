/*
 * Walks a TTypeMapping tree to copy an object into a document and back, leaving every node
 * operation to the subclass. Writing starts a fresh document, recurses through objects and lists,
 * then saves into an in-memory stream. Reading loads the document first, creates the root object
 * and recurses the same way, freeing the object if anything throws.
 */
#include "AbstractSerializer.h"

#include "SerialError.h"
#include "XmlNode.h"

#include <QBuffer>
#include <nlohmann/json_fwd.hpp>

namespace {
QString ItemName(const TMemberMap& map) {
    return map.ItemNodeName.isEmpty() ? QStringLiteral("item") : map.ItemNodeName;
}
bool HoldsObject(const TMemberMap& map) {
    // Lists and structured members are reached through GetObject rather than as simple values.
    return map.isList || map.Type->Structured;
}
} // namespace

template <class TNode> TAbstractSerializer<TNode>::TAbstractSerializer(const TTypeInfo& rootType) {
    FMapping.Populate(rootType);
}

template <class TNode> TAbstractSerializer<TNode>::~TAbstractSerializer() = default;

template <class TNode> std::unique_ptr<QIODevice> TAbstractSerializer<TNode>::Serialize(const void* value) {
    const TMemberMap& root = FMapping.Map();
    NewDocument(FMapping.RootName());
    // A root list is written under a child named after the root map, not as the document root
    // itself.
    if (root.isList)
        WriteList(AddListChild(RootNode(), root.NodeName), root, value);
    else
        WriteObject(RootNode(), root, value);
    auto stream = std::make_unique<QBuffer>();
    stream->open(QIODevice::ReadWrite);
    SaveDocument(*stream);
    // Rewound so the caller reads the document from its start.
    stream->seek(0);
    return stream;
}

template <class TNode>
void TAbstractSerializer<TNode>::WriteObject(TNode node, const TMemberMap& map, const void* object) {
    for (const TMemberMap& member : map.List) {
        const TMemberInfo& info = *member.Member;
        if (HoldsObject(member)) {
            // GetObject takes a non-const pointer, but the object is only read here; a null child
            // writes nothing, so the member is absent from the document.
            const void* child = info.GetObject(const_cast<void*>(object));
            if (!child) continue;
            if (member.isList)
                WriteList(AddListChild(node, member.NodeName), member, child);
            else
                WriteObject(AddObjectChild(node, member.NodeName), member, child);
        } else if (!info.HasValue || info.HasValue(object)) {
            // Members without a HasValue hook are always written; others only when it reports a
            // value.
            WriteSimple(node, member.NodeName, member.NodeType, info.GetValue(object));
        }
    }
}

template <class TNode>
void TAbstractSerializer<TNode>::WriteList(TNode node, const TMemberMap& map, const void* list) {
    const TTypeInfo& listType = *map.Type;
    const TTypeInfo& element = listType.Element();
    const size_t count = listType.Count(list);
    for (size_t i = 0; i < count; ++i) {
        const void* item = listType.ItemAt(list, i);
        // Structured items reuse the list's own map, whose List describes the element's members.
        if (element.Structured)
            WriteObject(AddObjectChild(node, ItemName(map)), map, item);
        else
            WriteSimple(node, ItemName(map), TMemberNodeType::ntElement, element.ToNode(item));
    }
}

template <class TNode>
void TAbstractSerializer<TNode>::WriteSimple(TNode parent, const QString& name, TMemberNodeType type,
                                             const TNodeValue& value) {
    if (const qint64* integer = std::get_if<qint64>(&value))
        AddInteger(parent, name, type, *integer);
    else if (const double* number = std::get_if<double>(&value))
        AddFloat(parent, name, type, *number);
    else
        AddText(parent, name, type, std::get<QString>(value));
}

template <class TNode> void* TAbstractSerializer<TNode>::Deserialize(QIODevice& stream) {
    const TMemberMap& root = FMapping.Map();
    const TTypeInfo& type = *root.Type;
    // Checked before loading, so an unmappable root fails without reading the stream.
    if (!type.Create)
        throw EXmlSerializationError(QStringLiteral("Expecting a structured type to Deserialize"));
    LoadDocument(stream);
    // Created only after a successful load, so a bad document leaves nothing to free.
    void* object = type.Create();
    try {
        if (!root.isList)
            ReadObject(RootNode(), root, object);
        else if (const std::optional<TNode> list = ChildByName(RootNode(), root.NodeName, root.NodeType))
            ReadList(*list, root, object);
    } catch (...) {
        // Frees the partly filled object before passing the error on, so the caller owns nothing
        // on failure.
        type.Destroy(object);
        throw;
    }
    return object;
}

template <class TNode>
bool TAbstractSerializer<TNode>::ReadObject(TNode node, const TMemberMap& map, void* object) {
    bool readSomething = false;
    for (const TMemberMap& member : map.List) {
        const TMemberInfo& info = *member.Member;
        if (HoldsObject(member)) {
            const std::optional<TNode> child = ChildByName(node, member.NodeName, TMemberNodeType::ntElement);
            if (!child) continue;
            void* target = info.GetObject(object);
            // A missing sub-object is created only when the member has a NewObject hook; otherwise
            // the node is skipped.
            const bool created = !target && info.NewObject;
            if (created) target = info.NewObject(object);
            if (!target) continue;
            // Lists count as read even when empty, so a list created here is kept.
            bool read = true;
            if (member.isList)
                ReadList(*child, member, target);
            else
                read = ReadObject(*child, member, target);
            // Example: a child node whose keys match no member reads nothing, so the member
            // returns to having no object, and the false result also reaches the parent.
            if (created && !read)
                info.DropObject(object); // a new object into which nothing was read is dropped again
            readSomething = readSomething || read;
        } else if (info.SetValue) {
            const std::optional<TNode> child = ChildByName(node, member.NodeName, member.NodeType);
            if (!child) continue; // a missing member keeps its current value
            info.SetValue(object, ReadSimple(*child, *member.Type));
            readSomething = true;
        }
    }
    return readSomething;
}

template <class TNode>
void TAbstractSerializer<TNode>::ReadList(TNode node, const TMemberMap& map, void* list) {
    const TTypeInfo& listType = *map.Type;
    const TTypeInfo& element = listType.Element();
    // Cleared first so reading replaces the list's content rather than appending to it.
    listType.Clear(list);
    const size_t count = ListCount(node);
    for (size_t i = 0; i < count; ++i) {
        const TNode item = ListItem(node, i);
        void* slot = listType.AddNew(list);
        if (element.Structured)
            ReadObject(item, map, slot);
        else
            element.FromNode(slot, ReadSimple(item, element));
    }
}

template <class TNode> TNodeValue TAbstractSerializer<TNode>::ReadSimple(TNode node, const TTypeInfo& type) {
    switch (type.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
        return ReadInteger(node);
    case TTypeKind::tkFloat:
        return ReadFloat(node);
    // Every other kind is read as text and left to SetValue or FromNode to convert.
    default:
        return ReadText(node);
    }
}

// The template is defined in this file, so these two node types are the only ones it can be used
// with.
template class TAbstractSerializer<nlohmann::ordered_json*>;
template class TAbstractSerializer<TXmlNode>;
