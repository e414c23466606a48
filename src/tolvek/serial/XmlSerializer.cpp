/*
 * Implements the node operations of TAbstractSerializer on a pugixml document held in FDocument.
 * Writing starts with NewDocument, adds elements, attributes and text through the Add methods, and
 * ends with SaveDocument. Reading starts with LoadDocument and then finds nodes from RootNode
 * through ChildByName, ListCount and ListItem. The Read methods convert each node's text. A
 * TXmlNode holds either an element or, for attribute members, an attribute.
 */
#include "XmlSerializer.h"

#include "SerialError.h"
#include "tolvek/SystemUtils.h"

#include <QIODevice>
#include <sstream>

TXmlSerializer::TXmlSerializer(const TTypeInfo& rootType) : TAbstractSerializer(rootType) {}
TXmlSerializer::~TXmlSerializer() = default;

void TXmlSerializer::NewDocument(const QString& rootName) {
    // The reset empties the document, so a serializer that is used again starts from nothing.
    FDocument.reset();
    pugi::xml_node declaration = FDocument.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    FDocument.append_child(rootName.toUtf8().constData());
}

TXmlNode TXmlSerializer::RootNode() {
    return {FDocument.document_element(), {}};
}

size_t TXmlSerializer::ListCount(TXmlNode list) {
    size_t count = 0;
    for (pugi::xml_node child = list.Element.first_child(); child; child = child.next_sibling())
        count += child.type() == pugi::node_element ? 1 : 0;
    return count;
}

TXmlNode TXmlSerializer::ListItem(TXmlNode list, size_t index) {
    pugi::xml_node child = list.Element.first_child();
    // index must be below ListCount. With element children [a, b], index 1 passes a (index becomes
    // 0) and returns b.
    for (;; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && index-- == 0) return {child, {}};
    }
}

std::optional<TXmlNode> TXmlSerializer::ChildByName(TXmlNode parent, const QString& name,
                                                    TMemberNodeType type) {
    const QByteArray key = name.toUtf8();
    // The first element or attribute with that name is taken. A missing one gives nullopt, not an
    // error.
    if (type == TMemberNodeType::ntAttribute) {
        if (const pugi::xml_attribute attribute = parent.Element.attribute(key.constData()))
            return TXmlNode{{}, attribute};
    } else if (const pugi::xml_node element = parent.Element.child(key.constData())) {
        return TXmlNode{element, {}};
    }
    return std::nullopt;
}

TXmlNode TXmlSerializer::AddObjectChild(TXmlNode parent, const QString& name) {
    return {parent.Element.append_child(name.toUtf8().constData()), {}};
}

TXmlNode TXmlSerializer::AddListChild(TXmlNode parent, const QString& name) {
    // XML has no separate list node, so a list is an ordinary element whose children are its
    // items.
    return AddObjectChild(parent, name);
}

void TXmlSerializer::AddInteger(TXmlNode parent, const QString& name, TMemberNodeType type, qint64 value) {
    AddText(parent, name, type, QString::number(value));
}

void TXmlSerializer::AddFloat(TXmlNode parent, const QString& name, TMemberNodeType type, double value) {
    AddText(parent, name, type, FloatToText(value));
}

void TXmlSerializer::AddText(TXmlNode parent, const QString& name, TMemberNodeType type,
                             const QString& value) {
    const QByteArray key = name.toUtf8();
    const QByteArray text = value.toUtf8();
    if (type == TMemberNodeType::ntAttribute)
        parent.Element.append_attribute(key.constData()).set_value(text.constData());
    else
        parent.Element.append_child(key.constData()).text().set(text.constData());
}

qint64 TXmlSerializer::ReadInteger(TXmlNode node) {
    const QString text = ReadText(node);
    bool ok = false;
    // toLongLong reads decimal by default, and empty or non-numeric text throws.
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw EXmlSerializationError(QStringLiteral("'%1' is not an integer: check the document.").arg(text));
    return value;
}

double TXmlSerializer::ReadFloat(TXmlNode node) {
    const QString text = ReadText(node);
    try {
        return TextToFloat(text);
    } catch (const EConvertError&) {
        throw EXmlSerializationError(QStringLiteral("'%1' is not a number: check the document.").arg(text));
    }
}

QString TXmlSerializer::ReadText(TXmlNode node) {
    // An element yields its first text child, or empty text when it has none, so an empty element
    // reads as "".
    return QString::fromUtf8(node.Attribute ? node.Attribute.value() : node.Element.child_value());
}

void TXmlSerializer::LoadDocument(QIODevice& stream) {
    // load_buffer parses the whole content at once, so the stream is read to its end first.
    const QByteArray bytes = stream.readAll();
    const pugi::xml_parse_result result =
        FDocument.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!result)
        throw EXmlSerializationError(
            QStringLiteral("The text is not valid XML (%1): check or delete the file.")
                .arg(result.description()));
    // A document that parses but holds no element, such as one with only a declaration, is
    // rejected here.
    if (!FDocument.document_element())
        throw EXmlSerializationError(
            QStringLiteral("The XML document has no root element: check or delete the file."));
}

void TXmlSerializer::SaveDocument(QIODevice& stream) {
    std::ostringstream out;
    // The document is written as UTF-8, indented two spaces per level.
    FDocument.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    // A short write throws with the device's error text.
    if (stream.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        throw EXmlSerializationError(
            QStringLiteral("Cannot write the XML document: %1").arg(stream.errorString()));
}
