#pragma once

#include "AbstractSerializer.h"
#include "XmlNode.h"

// The XML form: the document element is named by the root mapping, members are child elements holding
// their value as text (or attributes), numbers are decimal with ".", list items are elements named by
// the member's item name or "item".
class TXmlSerializer : public TAbstractSerializer<TXmlNode> {
public:
    explicit TXmlSerializer(const TTypeInfo& rootType);
    ~TXmlSerializer() override;

protected:
    void NewDocument(const QString& rootName) override;
    TXmlNode RootNode() override;
    size_t ListCount(TXmlNode list) override;
    TXmlNode ListItem(TXmlNode list, size_t index) override;
    std::optional<TXmlNode> ChildByName(TXmlNode parent, const QString& name, TMemberNodeType type) override;
    TXmlNode AddObjectChild(TXmlNode parent, const QString& name) override;
    TXmlNode AddListChild(TXmlNode parent, const QString& name) override;
    void AddInteger(TXmlNode parent, const QString& name, TMemberNodeType type, qint64 value) override;
    void AddFloat(TXmlNode parent, const QString& name, TMemberNodeType type, double value) override;
    void AddText(TXmlNode parent, const QString& name, TMemberNodeType type, const QString& value) override;
    qint64 ReadInteger(TXmlNode node) override;
    double ReadFloat(TXmlNode node) override;
    QString ReadText(TXmlNode node) override;
    void LoadDocument(QIODevice& stream) override;
    void SaveDocument(QIODevice& stream) override;

private:
    pugi::xml_document FDocument;
};
