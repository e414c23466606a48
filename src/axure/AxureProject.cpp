/*
 * Reads and writes a prototype's info.xml page list with pugixml, percent-encoding page names and
 * URLs on write and decoding them on read. Hashes and the project ID pass through unchanged.
 * EncodeValue and DecodeValue both fall back to the unchanged text when a value cannot round-trip,
 * so such a value is stored or read as it is instead of failing.
 */
#include "AxureProject.h"

#include "tolvek/Errors.h"
#include "tolvek/XmlUtils.h"

#include <QIODevice>
#include <QStringDecoder>
#include <pugixml.hpp>
#include <sstream>

namespace {

bool StaysUnencoded(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArrayView("@!$'()*-._").contains(c);
}

// Percent-encoding of info.xml values: a blank becomes "+", every byte of the UTF-8 form outside
// letters, digits and @!$'()*-._ becomes "%XX". A text that has no UTF-8 form is kept as it is.
QString EncodeValue(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // A QString with an unpaired surrogate does not survive the UTF-8 round trip, so such a text
    // is written raw.
    if (QString::fromUtf8(bytes) != text) return text;
    QString encoded;
    encoded.reserve(bytes.size());
    // Example: "Page 1é" becomes "Page+1%C3%A9". The blank turns into "+" and each UTF-8 byte of é
    // into upper-case hex.
    for (const char c : bytes) {
        if (StaysUnencoded(c))
            encoded += QLatin1Char(c);
        else if (c == ' ')
            encoded += u'+';
        else
            encoded +=
                QStringLiteral("%%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return encoded;
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    return -1;
}

// Decodes "%XX" and "+"; a malformed escape or bytes that are not UTF-8 keep the value as it is.
QString DecodeValue(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'+') {
            bytes += ' ';
        } else if (c == u'%') {
            // Two characters must follow "%": a trailing "%4" or an escape like "%G1" makes low
            // negative, and the whole value is returned undecoded.
            const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
            const int low = high < 0 ? -1 : HexDigit(text[i + 2]);
            if (low < 0) return text;
            // Example: "%C3%A9" appends the bytes C3 and A9, which decode together to é; i then
            // skips the two hex digits.
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            // Unescaped characters go back through UTF-8 so they share one byte buffer with the
            // decoded escapes.
            bytes += QString(c).toUtf8();
        }
    }
    // The whole buffer is decoded in one stateless pass; an invalid byte such as one from "%FF"
    // sets hasError, and the original text is kept.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return decoder.hasError() ? text : decoded;
}

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

void TAxureProject::Clear() {
    PageList.clear();
    ProjectID.clear();
}

const TAxurePage* TAxureProject::GetPageByURL(const QString& url) const {
    for (const TAxurePage& page : PageList)
        if (page.FileURL == url) return &page;
    return nullptr;
}

void TAxureProject::ReadXMLInfo(const QByteArray& xml) {
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(xml.constData(), static_cast<size_t>(xml.size()));
    if (!result)
        throw ETolvekError(QStringLiteral("The page list info.xml cannot be read: %1 at byte %2. "
                                          "Upload the whole prototype again.")
                               .arg(Utf8(result.description()))
                               .arg(result.offset));
    const pugi::xml_node project = document.document_element().child("project");
    // Without a project element the object is left unchanged, ProjectID included.
    if (!project) return;
    ProjectID = GetAttributeDef(project, QStringLiteral("projectID"), QString());
    for (const pugi::xml_node& node : project.children("page")) {
        TAxurePage page;
        page.Name = DecodeValue(GetAttributeDef(node, QStringLiteral("name"), QString()));
        page.FileURL = DecodeValue(GetAttributeDef(node, QStringLiteral("url"), QString()));
        // The md5 attribute is taken as stored, with no decoding, matching how SaveToStream writes
        // it.
        page.DataMD5 = GetAttributeDef(node, QStringLiteral("md5"), QString());
        PageList.append(page);
    }
}

void TAxureProject::SaveToStream(QIODevice& stream) const {
    pugi::xml_document document;
    pugi::xml_node project = document.append_child("Axure").append_child("project");
    SetAttributeValue(project, QStringLiteral("projectID"), ProjectID);
    for (const TAxurePage& page : PageList) {
        pugi::xml_node node = project.append_child("page");
        SetAttributeValue(node, QStringLiteral("name"), EncodeValue(page.Name));
        SetAttributeValue(node, QStringLiteral("url"), EncodeValue(page.FileURL));
        SetAttributeValue(node, QStringLiteral("md5"), page.DataMD5);
    }
    std::ostringstream text;
    document.save(text, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string bytes = text.str();
    // A short write counts as an error, not only a failed one, so a partly written info.xml raises
    // an exception instead of passing silently.
    if (stream.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        throw ETolvekError(QStringLiteral("The page list info.xml could not be written: %1. "
                                          "Check the free disk space and try again.")
                               .arg(stream.errorString()));
}
