// The message files built into the program.
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <language/LanguageTypes.h>
#include <tolvek/Properties.h>
#include <tolvek/SystemUtils.h>
#include <tolvek/TextUtils.h>

namespace {

// The key of each TZanMessageID from 0 up to ZanMessageCount - 1.
QSet<QString> AllMessageKeys() {
    QSet<QString> keys;
    for (std::size_t i = 0; i < ZanMessageCount; ++i)
        keys << MessageKey(static_cast<TZanMessageID>(i));
    return keys;
}

std::unique_ptr<TProperties> LoadBuiltIn(const QString& resourceName) {
    auto properties = std::make_unique<TProperties>();
    // Parses the named resource as properties from the stream LoadResourceStream returns.
    properties->LoadFromStream(*LoadResourceStream(resourceName));
    return properties;
}

// The placeholders and line-break escapes of a text, in order.
QStringList Markers(const QString& text) {
    // Matches %s, %d, and the literal four-character \r\n escape as written in the file. For
    // example, "A %s\r\n%d" gives ["%s", "\r\n", "%d"].
    static const QRegularExpression marker(QStringLiteral(R"(%[sd]|\\r\\n)"));
    QStringList markers;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        markers << it.next().captured();
    return markers;
}

// The parameter is the name of a built-in message resource.
class BuiltInMessagesTest : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(BuiltInMessagesTest, IsUtf8WithByteOrderMark) {
    const auto stream = LoadResourceStream(GetParam());
    // The first three bytes must be the UTF-8 byte order mark.
    EXPECT_EQ(stream->read(3), QByteArray("\xEF\xBB\xBF"));
}

TEST_P(BuiltInMessagesTest, HoldsEveryKeyOnceAndNoOther) {
    const auto messages = LoadBuiltIn(GetParam());
    QSet<QString> keys;
    for (int i = 0; i < messages->Count(); ++i) {
        const TProperties::TPropertyItem& item = messages->Item(i);
        keys << item.Name;
        // A key whose text is empty once control characters are trimmed counts as missing.
        EXPECT_FALSE(TrimControls(item.Value).isEmpty()) << qPrintable(item.Name);
    }
    EXPECT_EQ(keys, AllMessageKeys());

    // A key written twice would silently lose its first text.
    const auto stream = LoadResourceStream(GetParam());
    const QStringList lines = SplitTextLines(QString::fromUtf8(stream->readAll()));
    const auto textLines = std::count_if(lines.begin(), lines.end(),
                                         [](const QString& line) { return !TrimControls(line).isEmpty(); });
    // The loaded key set cannot show duplicates, so the non-blank raw lines are counted too: there
    // must be exactly one per message ID.
    EXPECT_EQ(static_cast<std::size_t>(textLines), ZanMessageCount);
}

// Each test above runs once for each of the four built-in languages.
INSTANTIATE_TEST_SUITE_P(Languages, BuiltInMessagesTest,
                         ::testing::Values("LANGUAGE_ZH_CN", "LANGUAGE_ZH_TW", "LANGUAGE_EN_US",
                                           "LANGUAGE_JA_JP"));

// Traditional Chinese and Japanese follow the Simplified Chinese texts: the same placeholders, so the
// callers' arguments fit, and the same line breaks.
TEST(TranslatedMessagesTest, KeepPlaceholdersAndLineBreaks) {
    // Simplified Chinese is the reference that the other two translations are compared against.
    const auto reference = LoadBuiltIn("LANGUAGE_ZH_CN");
    for (const char* name : {"LANGUAGE_ZH_TW", "LANGUAGE_JA_JP"}) {
        const auto messages = LoadBuiltIn(name);
        for (const QString& key : AllMessageKeys())
            EXPECT_EQ(Markers(messages->GetProperty(key)), Markers(reference->GetProperty(key)))
                << name << " " << qPrintable(key);
    }
}
