/*
 * Builds a multi-line operating-system report from Qt's system information. CurrentVersion
 * supplies the major, minor and build numbers. ArchitectureName and PlatformText map the CPU
 * architecture and the build target to fixed labels. GetOSDescription joins nine lines with CR LF.
 */
#include "SysUtils.h"

#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSysInfo>

namespace {

struct TVersion {
    int Major = 0, Minor = 0, Build = 0;
};

TVersion CurrentVersion() {
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    // Qt reports a negative major version for an unknown system. Missing minor or micro parts are
    // clamped to 0.
    if (os.majorVersion() >= 0)
        return {os.majorVersion(), std::max(os.minorVersion(), 0), std::max(os.microVersion(), 0)};
    // Linux has no product version in Qt: the kernel's "major.minor.build" stands in.
    const auto match =
        QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?")).match(QSysInfo::kernelVersion());
    if (!match.hasMatch()) return {};
    // A missing third group gives an empty capture, whose toInt is 0, so kernel "6.8" yields 6, 8,
    // 0.
    return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}

QString ArchitectureName() {
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == QLatin1String("i386")) return QStringLiteral("IntelX86");
    if (arch == QLatin1String("x86_64")) return QStringLiteral("IntelX64");
    // Only i386 and x86_64 are named; every other architecture gets the unknown label.
    return QStringLiteral("UNKNOWN OS architecture");
}

QString PlatformText() {
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("MacOS");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QStringLiteral("UNKNOWN OS Platform");
#endif
}

} // namespace

QString GetOSDescription() {
    const TVersion version = CurrentVersion();
    const QString summary = QStringLiteral("%1 (Version %2.%3, Build %4, %5-bit Edition)")
                                .arg(QSysInfo::prettyProductName())
                                .arg(version.Major)
                                .arg(version.Minor)
                                .arg(version.Build)
                                .arg(QSysInfo::WordSize);
    // The version numbers appear both in the summary and on their own lines. The two service pack
    // lines are always 0.
    const QStringList lines{
        summary,
        QStringLiteral("Architecture: ") + ArchitectureName(),
        QStringLiteral("Platform: ") + PlatformText(),
        QStringLiteral("Build: %1").arg(version.Build),
        QStringLiteral("Major: %1").arg(version.Major),
        QStringLiteral("Minor: %1").arg(version.Minor),
        QStringLiteral("Name: ") + QSysInfo::productType(),
        QStringLiteral("Service Pack - Major: 0"),
        QStringLiteral("Service Pack - Minor: 0"),
    };
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
