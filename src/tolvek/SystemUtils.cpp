/*
 * Gathers path, file, hashing, number, URL, resource and process helpers. The path helpers share
 * IsSeparator, which also accepts "\" on Windows, and ForceFileFolder passes its folder to
 * ForceFolder. StreamMD5 and TextMD5 both feed bytes into TMD5, an OpenSSL digest context that
 * HexDigest finalizes.
 */
#include "SystemUtils.h"

#include "AppUtils.h"
#include "Errors.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QUrl>
#include <QUuid>
#include <clocale>
#include <filesystem>
#include <openssl/evp.h>

namespace {

// Wraps an OpenSSL EVP context set up for MD5. Update may be called any number of times, and
// HexDigest, which finalizes the digest, belongs last.
class TMD5 {
public:
    TMD5() : FContext(EVP_MD_CTX_new()) {
        if (!FContext || EVP_DigestInit_ex(FContext, EVP_md5(), nullptr) != 1)
            throw ETolvekError(QStringLiteral("MD5 is not available from OpenSSL."));
    }
    ~TMD5() { EVP_MD_CTX_free(FContext); }
    TMD5(const TMD5&) = delete;
    TMD5& operator=(const TMD5&) = delete;

    void Update(const char* data, qint64 size) {
        EVP_DigestUpdate(FContext, data, static_cast<size_t>(size));
    }
    QString HexDigest() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(FContext, digest, &size);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), size).toHex().toUpper());
    }

private:
    EVP_MD_CTX* FContext;
};

bool IsSeparator(QChar c) {
#ifdef Q_OS_WIN
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
#else
    return c == QLatin1Char('/');
#endif
}

std::filesystem::path FsPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

QChar PathDelim() {
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

QString JoinPath(const QString& folder, const QString& name) {
    return folder + PathDelim() + name;
}

void ForceFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) return;
    QString current = QDir::isAbsolutePath(folder) ? folder : JoinPath(GetDocumentsFolder(), folder);
    // Trailing separators are cut, but a lone root such as "/" stays.
    while (current.size() > 1 && IsSeparator(current.back()))
        current.chop(1);

    QStringList missing;
    // Walks upwards and collects each missing level, outermost first. For "/a/b/c" with only "/a"
    // present, missing becomes "/a/b", "/a/b/c". The count is checked before any folder is made,
    // so the throw happens without side effects.
    while (current.isEmpty() || !QFileInfo::exists(current)) {
        if (missing.size() == 99) throw EDirPathError(QStringLiteral("Dir is Invalid."));
        missing.prepend(current);
        qsizetype cut = current.size() - 1;
        while (cut >= 0 && !IsSeparator(current[cut]))
            --cut;
        // A separator at index 0 keeps the root "/"; no separator at all leaves an empty text.
        current = cut < 0 ? QString() : cut == 0 ? current.left(1) : current.left(cut);
    }
    for (const QString& path : missing)
        std::filesystem::create_directory(FsPath(path));
}

void ForceFileFolder(const QString& fileName) {
    qsizetype cut = fileName.size() - 1;
    while (cut >= 0 && !IsSeparator(fileName[cut]))
        --cut;
    // "/tmp/x.log" gives "/tmp", "/x" gives "/", and a bare "x.log" gives an empty text, which
    // ForceFolder joins under GetDocumentsFolder().
    ForceFolder(cut <= 0 ? fileName.left(cut + 1) : fileName.left(cut));
}

void DeleteFileIfExists(const QString& fileName, bool raiseError) {
    QFileInfo info(fileName);
    // QFileInfo::exists follows links, so a dangling link is caught only by isSymLink.
    if (!info.exists() && !info.isSymLink()) return;
    QFile file(fileName);
    // Adding owner and user write rights lets a read-only file be removed.
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    if (!file.remove() && raiseError)
        throw ETolvekError(
            QStringLiteral("Cannot delete the file %1: %2. Close the program that uses it and try again.")
                .arg(fileName, file.errorString()));
}

QString StreamMD5(QIODevice& stream) {
    TMD5 md5;
    stream.seek(0);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    // Reads in 64 KiB chunks until read returns 0 at the end or -1 on error.
    for (qint64 n; (n = stream.read(buffer.data(), buffer.size())) > 0;)
        md5.Update(buffer.constData(), n);
    return md5.HexDigest();
}

QString TextMD5(const QString& text) {
    TMD5 md5;
    const QByteArray bytes = text.toUtf8();
    md5.Update(bytes.constData(), bytes.size());
    return md5.HexDigest();
}

QString RandomText(int length) {
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString result;
    result.reserve(std::max(length, 0));
    for (int i = 0; i < length; ++i)
        result += QLatin1Char(chars[QRandomGenerator::system()->bounded(62)]);
    return result;
}

QString FloatToText(double value) {
    // QString::number ignores the locale, and FloatingPointShortest gives the fewest digits that
    // read back as the same double, so 0.1 gives "0.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

double TextToFloat(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

void InitNumberFormat() {
    std::setlocale(LC_NUMERIC, "C");
}

QString SizeToText(int width, int height) {
    return QStringLiteral("(%1,%2)").arg(width).arg(height);
}

QString UrlEncodeSafe(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString UrlDecodeSafe(const QString& text) {
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toUtf8());
    // For example, "%FF" decodes to the lone byte 0xFF, which becomes a replacement character. Its
    // UTF-8 differs from that byte, so "%FF" is returned unchanged.
    const QString decoded = QString::fromUtf8(bytes);
    // Invalid UTF-8 would turn into replacement characters: keep the input then.
    if (decoded.toUtf8() != bytes) return text;
    return decoded;
}

std::unique_ptr<QIODevice> LoadResourceStream(const QString& name) {
    auto file = std::make_unique<QFile>(QStringLiteral(":/") + name);
    if (!file->open(QIODevice::ReadOnly))
        throw ETolvekError(QStringLiteral("Resource %1 not found.").arg(name));
    return file;
}

QString PlatformName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

QString NewGuidText() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString SlashToBackslash(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QPoint GetMousePosition() {
    // A program with only a QCoreApplication has no cursor, so this check comes before
    // QCursor::pos.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw ETolvekError(QStringLiteral("Can not support the MouseService."));
    return QCursor::pos();
}

void RaiseUnknownError() {
    throw std::runtime_error("UnKnown Error.");
}

void RaiseTolvekError(const QString& message) {
    throw ETolvekError(message);
}

void ShellOpen(const QString& target, bool /*maximized*/) {
    // fromUserInput turns a bare host name into an http address and an existing local path into a
    // file address. maximized is not used.
    QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

QString JoinShellParams(const QStringList& params) {
    QStringList quoted;
    for (const QString& param : params)
        quoted << (param.contains(QLatin1Char(' ')) ? QLatin1Char('"') + param + QLatin1Char('"') : param);
    return quoted.join(QLatin1Char(' '));
}

void ShellOpenWithParams(const QString& fileName, const QStringList& params, bool /*show*/) {
    QProcess process;
    process.setProgram(fileName);
#ifdef Q_OS_WIN
    process.setNativeArguments(JoinShellParams(params));
#else
    // Elsewhere, QProcess::splitCommand splits the joined text again and honours the double
    // quotes, so an argument "a b" stays one argument.
    process.setArguments(QProcess::splitCommand(JoinShellParams(params)));
#endif
    process.startDetached();
}
