/*
 * Tests the member-description serializer. Each type lists its fields and properties in a static
 * DescribeMembers through TClassBuilder, optionally with markers that rename a member, make it an
 * XML attribute, name the root or list items, or ignore it. SaveToFormat and LoadFromFormat then
 * write and read such types as JSON or XML. The tests pin down the exact single-line JSON, the
 * escaping, the defaults kept for missing members, the errors for bad documents and unsupported
 * members, and an XML round trip compared through its JSON form.
 */
#include "tolvek/serial/SerialError.h"
#include "tolvek/serial/SerialFormat.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Written and read by name through the TEnumNames specialization below.
enum class TColor { Red, Green, Blue };

struct TItem {
    QString Name;
    int Size = 0;
    static void DescribeMembers(TClassBuilder<TItem>& members) {
        members.Field("Name", &TItem::Name).Field("Size", &TItem::Size);
    }
};

// Derives from std::vector, so it is written as a JSON array of item objects, as the tests show.
struct TItemList : std::vector<TItem> {};

class TSample {
public:
    bool Flag = false;
    qint64 Big = 0;
    double Ratio = 0.5;
    QString Text = "default";
    TColor Color = TColor::Green;
    QSize Extent;
    std::vector<int> Numbers{7, 8};
    TItemList Items;
    std::unique_ptr<TItem> Optional;
    // Exposed as a property through a reference-returning getter, so reading fills the private
    // object in place. In the tests, Name keeps "inner" while Size is overwritten.
    TItem& Inner() { return FInner; }
    int Level() const { return FLevel; }
    void SetLevel(int level) { FLevel = level; }
    int ReadOnly() const { return 99; }

    static void DescribeMembers(TClassBuilder<TSample>& members) {
        members.Property("Inner", &TSample::Inner)
            .Property("Level", &TSample::Level, &TSample::SetLevel)
            .Property("ReadOnly", &TSample::ReadOnly)
            .Field("Flag", &TSample::Flag)
            .Field("Big", &TSample::Big)
            .Field("Ratio", &TSample::Ratio)
            .Field("Text", &TSample::Text)
            .Field("Color", &TSample::Color)
            .Field("Extent", &TSample::Extent)
            .Field("Numbers", &TSample::Numbers)
            .Field("Items", &TSample::Items)
            .Field("Optional", &TSample::Optional);
    }

private:
    TItem FInner{"inner", 1};
    int FLevel = 2;
};

// SaveToFormat returns a pointer to a readable device; it is read to its end here.
QByteArray Json(const auto& object) {
    return SaveToFormat(object, sfJson)->readAll();
}

// Wraps the text in a read-only in-memory buffer, because LoadFromFormat reads from a device; the
// format defaults to JSON.
template <class T> std::unique_ptr<T> FromText(const QByteArray& text, int format = sfJson) {
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return LoadFromFormat<T>(buffer, format);
}

// Passes only if the action throws EXmlSerializationError with exactly this message; an exception
// of any other type escapes to gtest and fails the test.
void ExpectError(const std::function<void()>& action, const QString& message) {
    try {
        action();
        ADD_FAILURE() << "expected the error " << message.toStdString();
    } catch (const EXmlSerializationError& error) {
        EXPECT_EQ(error.Message(), message);
    }
}

} // namespace

// Specialized in the primary template's namespace, and so outside the anonymous namespace; the
// names are listed in enumerator order.
template <> struct TEnumNames<TColor> {
    static QStringList Names() { return {"Red", "Green", "Blue"}; }
};

TEST(JsonSerializer, WritesMembersInOrderOnOneLine) {
    // Integers are JSON numbers and texts are quoted, with no blanks between tokens.
    EXPECT_EQ(Json(TItem{"x", 3}), R"j({"Name":"x","Size":3})j");

    TSample sample;
    // Booleans are written as the strings True and False, a QSize as "(w,h)", and an enum by its
    // name.
    sample.Flag = true;
    sample.Extent = QSize(4, 5);
    sample.Items.push_back({"a", 1});
    // Fields first, then properties; a missing optional object and a read-only plain value are left out.
    EXPECT_EQ(
        Json(sample),
        R"j({"Flag":"True","Big":0,"Ratio":0.5,"Text":"default","Color":"Green","Extent":"(4,5)",)j"
        R"j("Numbers":[7,8],"Items":[{"Name":"a","Size":1}],"Inner":{"Name":"inner","Size":1},"Level":2})j");
}

TEST(JsonSerializer, EscapesEverythingOutsidePrintableAscii) {
    const QString text = QString::fromUtf8("tab\there\nquote\" back\\ ä 日 \x01 😀");
    const QByteArray json = Json(TItem{text, 0});
    EXPECT_EQ(json,
              R"j({"Name":"tab\u0009here\u000aquote\" back\\ \u00e4 \u65e5 \u0001 \ud83d\ude00","Size":0})j");
    // Reading the escaped text back restores the original string.
    EXPECT_EQ(FromText<TItem>(json)->Name, text);
}

TEST(JsonSerializer, ReadsBackValuesAndKeepsDefaultsOfMissingMembers) {
    // Flag and Color match case-insensitively, and Big keeps all 64 bits even at 2^53+1, where a
    // double would round. An empty array clears the default numbers, and items missing members
    // keep their defaults. ReadOnly and Unknown are skipped without error.
    const auto sample = FromText<TSample>(
        R"j({"Flag":"tRUE","Big":9007199254740993,"Color":"blue","Extent":"(6,7)","Numbers":[],)j"
        R"j("Items":[{"Name":"b"},{"Size":4}],"Inner":{"Size":5},"Level":12,"ReadOnly":1,"Unknown":[1]})j");
    EXPECT_TRUE(sample->Flag);
    EXPECT_EQ(sample->Big, 9007199254740993LL);
    EXPECT_EQ(sample->Ratio, 0.5);
    EXPECT_EQ(sample->Text, "default");
    EXPECT_EQ(sample->Color, TColor::Blue);
    EXPECT_EQ(sample->Extent, QSize(6, 7));
    EXPECT_TRUE(sample->Numbers.empty());
    ASSERT_EQ(sample->Items.size(), 2u);
    EXPECT_EQ(sample->Items[0].Name, "b");
    EXPECT_EQ(sample->Items[1].Size, 4);
    EXPECT_EQ(sample->Inner().Name, "inner");
    EXPECT_EQ(sample->Inner().Size, 5);
    EXPECT_EQ(sample->Level(), 12);
    EXPECT_FALSE(sample->Optional);

    // Texts and names also read from JSON numbers and Booleans.
    const auto scalars = FromText<TSample>(R"j({"Flag":true,"Text":42})j");
    EXPECT_TRUE(scalars->Flag);
    EXPECT_EQ(scalars->Text, "42");
}

TEST(JsonSerializer, OptionalObjectIsMadeOnlyWhenSomethingIsRead) {
    // An Optional whose JSON has no known member stays null. Once a member is read, the object is
    // created and is then written as the last field, just before the properties.
    EXPECT_FALSE(FromText<TSample>(R"j({"Optional":{"Other":1}})j")->Optional);
    const auto sample = FromText<TSample>(R"j({"Optional":{"Name":"made"}})j");
    ASSERT_TRUE(sample->Optional);
    EXPECT_EQ(sample->Optional->Name, "made");
    EXPECT_TRUE(Json(*sample).contains(R"j("Optional":{"Name":"made","Size":0},"Inner")j"));
}

TEST(JsonSerializer, BadDocumentsAndValuesFail) {
    // Every one of these must throw. They are: not JSON or not an object; a Boolean text other
    // than true or false; null for a Boolean; an array for a text; a quoted number, a fraction or
    // 2^32 for an int; an object for a list; a number for an object; and a size with one number.
    const char* documents[] = {
        "",
        "not json",
        "[1,2]",
        R"j({"Flag":"Maybe"})j",
        R"j({"Flag":null})j",
        R"j({"Text":[]})j",
        R"j({"Level":"12"})j",
        R"j({"Level":1.5})j",
        R"j({"Level":4294967296})j",
        R"j({"Numbers":{}})j",
        R"j({"Inner":5})j",
        R"j({"Extent":"(1)"})j",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        EXPECT_THROW(FromText<TSample>(document), EXmlSerializationError);
    }
}

namespace {
// A std::function member has the method kind: it is skipped while empty but rejected once
// assigned.
struct TWithMethod {
    std::function<void()> OnDone;
    static void DescribeMembers(TClassBuilder<TWithMethod>& members) {
        members.Field("OnDone", &TWithMethod::OnDone);
    }
};
struct TTwoMarkers {
    int Value = 0;
    static void DescribeMembers(TClassBuilder<TTwoMarkers>& members) {
        members.Field("Value", &TTwoMarkers::Value, {tvElement("v"), tvRoot("r")});
    }
};
struct TListAttribute {
    std::vector<int> Values;
    static void DescribeMembers(TClassBuilder<TListAttribute>& members) {
        members.Field("Values", &TListAttribute::Values, {tvAttribute("v")});
    }
};
} // namespace

TEST(Serializer, ReportsUnsupportedKindsAndMarkers) {
    TWithMethod unassigned;
    EXPECT_EQ(Json(unassigned), "{}"); // no method, nothing to write
    TWithMethod assigned{[] {}};
    ExpectError([&] { Json(assigned); }, "Type not Supported, yet...tkMethod");
    ExpectError([] { FromText<int>("{}"); }, "Expecting a structured type to Deserialize");
    // The expected messages embed the registered type name, so it is taken from TypeOf rather than
    // written out.
    const QString twoMarkers = TypeOf<TTwoMarkers>().Name;
    ExpectError([] { Json(TTwoMarkers()); },
                "A member can have only one TCustomXmlAttribute: " + twoMarkers + ".Value");
    const QString listAttribute = TypeOf<TListAttribute>().Name;
    ExpectError([] { Json(TListAttribute()); },
                "TXmlAttributeAttribute not supported for this member: " + listAttribute + ".Values");
    // A format value of 2 is not accepted.
    EXPECT_THROW(SaveToFormat(TItem(), 2), EXmlSerializationError);
}

namespace {
struct TMarked {
    QString Id = "7";
    QString Hidden = "secret";
    QString Title = "t";
    std::vector<QString> Tags{"a", "b"};
    static void DescribeMembers(TClassBuilder<TMarked>& members) {
        // The root marker names the XML element and id becomes an attribute. Hidden is neither
        // written nor read, Title is written as caption, and each Tags entry becomes a tag element
        // inside Tags.
        members.ClassMarkers({tvRoot("marked")})
            .Field("Id", &TMarked::Id, {tvAttribute("id")})
            .Field("Hidden", &TMarked::Hidden, {tvIgnore()})
            .Field("Title", &TMarked::Title, {tvElement("caption")})
            .Field("Tags", &TMarked::Tags, {tvItemElement("tag")});
    }
};
} // namespace

TEST(XmlSerializer, WritesMarkersAndReadsTheDocumentBack) {
    const QByteArray xml = SaveToFormat(TMarked(), sfXml)->readAll();
    EXPECT_TRUE(xml.contains(R"j(<marked id="7">)j")) << xml.constData();
    EXPECT_TRUE(xml.contains("<caption>t</caption>"));
    EXPECT_TRUE(xml.contains("<tag>a</tag>"));
    EXPECT_FALSE(xml.contains("secret"));
    // In JSON the renamed members use their marker names, but the item element name has no effect,
    // so Tags is a plain array.
    EXPECT_EQ(Json(TMarked()), R"j({"id":"7","caption":"t","Tags":["a","b"]})j");

    const auto read = FromText<TMarked>(R"j(<marked id="9"><Hidden>x</Hidden><caption>c</caption>)j"
                                        R"j(<Tags><tag>x</tag><tag>y</tag><tag>z</tag></Tags></marked>)j",
                                        sfXml);
    EXPECT_EQ(read->Id, "9");
    // An ignored member keeps its default even when the document contains it.
    EXPECT_EQ(read->Hidden, "secret");
    EXPECT_EQ(read->Title, "c");
    EXPECT_EQ(read->Tags, (std::vector<QString>{"x", "y", "z"}));

    TSample sample;
    sample.Ratio = 2.25;
    sample.Items.push_back({"i", 3});
    // Round trip through XML, compared as JSON so that every member is checked at once.
    const auto back = FromText<TSample>(SaveToFormat(sample, sfXml)->readAll(), sfXml);
    EXPECT_EQ(Json(*back), Json(sample));
    // A non-numeric int value and unbalanced XML both throw the serialization error.
    EXPECT_THROW(FromText<TSample>("<TSample><Level>x</Level></TSample>", sfXml), EXmlSerializationError);
    EXPECT_THROW(FromText<TSample>("<unclosed>", sfXml), EXmlSerializationError);
}
