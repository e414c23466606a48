#pragma once

#include "TypeMapping.h"

#include <memory>
#include <optional>

class QIODevice;

// Writes an object and everything it holds to a document, and reads one back into a new object, by the
// mapping of its type. Subclasses supply the node operations of one document library; TNode is a
// cheap handle to a node of it.
template <class TNode> class TAbstractSerializer {
public:
    // Builds the mapping at once; throws EXmlSerializationError when the type cannot be mapped.
    explicit TAbstractSerializer(const TTypeInfo& rootType);
    virtual ~TAbstractSerializer();

    // A new stream, at position 0, holding the document of the object (of the root type).
    std::unique_ptr<QIODevice> Serialize(const void* value);
    // A new object of the root type, made with its defaults and filled from the document; the caller
    // owns it (release with the root type's Destroy). Throws EXmlSerializationError on a document that
    // cannot be read, or a value that does not convert.
    void* Deserialize(QIODevice& stream);

    const TTypeMapping& Mapping() const { return FMapping; }

protected:
    // Starts an empty document for writing, its root named so (XML).
    virtual void NewDocument(const QString& rootName) = 0;
    virtual TNode RootNode() = 0;
    virtual size_t ListCount(TNode list) = 0;
    virtual TNode ListItem(TNode list, size_t index) = 0;
    virtual std::optional<TNode> ChildByName(TNode parent, const QString& name, TMemberNodeType type) = 0;
    // Additions to an object node under a name, or to a list node as its next item (named so in XML).
    virtual TNode AddObjectChild(TNode parent, const QString& name) = 0;
    virtual TNode AddListChild(TNode parent, const QString& name) = 0;
    virtual void AddInteger(TNode parent, const QString& name, TMemberNodeType type, qint64 value) = 0;
    virtual void AddFloat(TNode parent, const QString& name, TMemberNodeType type, double value) = 0;
    virtual void AddText(TNode parent, const QString& name, TMemberNodeType type, const QString& value) = 0;
    virtual qint64 ReadInteger(TNode node) = 0;
    virtual double ReadFloat(TNode node) = 0;
    virtual QString ReadText(TNode node) = 0;
    // Throws EXmlSerializationError when the stream holds no readable document.
    virtual void LoadDocument(QIODevice& stream) = 0;
    virtual void SaveDocument(QIODevice& stream) = 0;

private:
    void WriteObject(TNode node, const TMemberMap& map, const void* object);
    void WriteList(TNode node, const TMemberMap& map, const void* list);
    void WriteSimple(TNode parent, const QString& name, TMemberNodeType type, const TNodeValue& value);
    bool ReadObject(TNode node, const TMemberMap& map, void* object);
    void ReadList(TNode node, const TMemberMap& map, void* list);
    TNodeValue ReadSimple(TNode node, const TTypeInfo& type);

    TTypeMapping FMapping;
};
