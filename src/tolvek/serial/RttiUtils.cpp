/*
 * Holds the non-template halves of the value conversions declared in RttiUtils.h. They check which
 * alternative of TNodeValue a node holds, range-check integers, match enumeration names and turn
 * geometry values into and out of "(a,b,...)" text. Each failure throws EXmlSerializationError
 * with a message that names the bad text, so a bad document stops the read at its first bad value.
 */
#include "RttiUtils.h"

#include "SerialError.h"
#include "tolvek/SystemUtils.h"

QString TypeKindName(TTypeKind kind) {
    switch (kind) {
    case TTypeKind::tkInteger:
        return QStringLiteral("tkInteger");
    case TTypeKind::tkInt64:
        return QStringLiteral("tkInt64");
    case TTypeKind::tkFloat:
        return QStringLiteral("tkFloat");
    case TTypeKind::tkEnumeration:
        return QStringLiteral("tkEnumeration");
    case TTypeKind::tkUString:
        return QStringLiteral("tkUString");
    case TTypeKind::tkRecord:
        return QStringLiteral("tkRecord");
    case TTypeKind::tkClass:
        return QStringLiteral("tkClass");
    case TTypeKind::tkMethod:
        break;
    }
    // tkMethod falls out of the switch to this return, which also gives every path through the
    // function a value.
    return QStringLiteral("tkMethod");
}

namespace serial_detail {

void RaiseUnsupported(TTypeKind kind) {
    throw EXmlSerializationError(QStringLiteral("Type not Supported, yet...") + TypeKindName(kind));
}

void SetUnsupported(TTypeInfo& info) {
    // The kind is captured by value, so the lambdas still carry it after info is copied out of
    // MakeTypeInfo. The declared return type compiles because RaiseUnsupported never returns.
    info.ToNode = [kind = info.Kind](const void*) -> TNodeValue { RaiseUnsupported(kind); };
    info.FromNode = [kind = info.Kind](void*, const TNodeValue&) { RaiseUnsupported(kind); };
}

qint64 NodeInteger(const TNodeValue& node, qint64 minimum, quint64 maximum) {
    const qint64* value = std::get_if<qint64>(&node);
    if (!value)
        throw EXmlSerializationError(QStringLiteral("Expected an integer value: check the document."));
    // The upper bound is compared as unsigned so that quint64 limits fit. For qint8 (-128..127),
    // both 200 and -129 throw. For an unsigned type the minimum of 0 rejects every negative
    // number.
    if (*value < minimum || (*value > 0 && static_cast<quint64>(*value) > maximum))
        throw EXmlSerializationError(
            QStringLiteral("The integer %1 is out of range for its member: check the document.").arg(*value));
    return *value;
}

double NodeFloat(const TNodeValue& node) {
    if (const double* value = std::get_if<double>(&node)) return *value;
    // A whole number that arrives as an integer node is accepted for a float member.
    if (const qint64* value = std::get_if<qint64>(&node)) return static_cast<double>(*value);
    throw EXmlSerializationError(QStringLiteral("Expected a number value: check the document."));
}

QString NodeText(const TNodeValue& node) {
    if (const QString* value = std::get_if<QString>(&node)) return *value;
    throw EXmlSerializationError(QStringLiteral("Expected a text value: check the document."));
}

int EnumIndex(const QString& text, const QStringList& names, const QString& typeName) {
    for (int i = 0; i < names.size(); ++i) {
        // Names match without regard to case and the first match wins, so "true" gives index 1 for
        // the bool names.
        if (names[i].compare(text, Qt::CaseInsensitive) == 0) return i;
    }
    throw EXmlSerializationError(
        QStringLiteral("'%1' is not a value of %2: use one of %3.").arg(text, typeName, names.join(", ")));
}

QString GeometryText(std::initializer_list<double> numbers) {
    QStringList parts;
    for (double number : numbers)
        parts.append(FloatToText(number));
    return u'(' + parts.join(u',') + u')';
}

std::vector<double> GeometryNumbers(const QString& text, int count, const QString& typeName) {
    const QString trimmed = text.trimmed();
    std::vector<double> numbers;
    // Text without surrounding parentheses collects no numbers and so fails the count check below.
    if (trimmed.startsWith(u'(') && trimmed.endsWith(u')')) {
        for (const QString& part : trimmed.mid(1, trimmed.size() - 2).split(u',')) {
            try {
                numbers.push_back(TextToFloat(part));
            } catch (const EConvertError&) {
                // Collection stops at the first part that is not a number. The check below then
                // compares how many numbers were collected with count; for example "(3,4)" with
                // count 2 gives {3, 4}.
                break;
            }
        }
    }
    if (static_cast<int>(numbers.size()) != count)
        throw EXmlSerializationError(
            QStringLiteral("'%1' is not a %2 value: expected %3 numbers in parentheses.")
                .arg(text, typeName)
                .arg(count));
    return numbers;
}

} // namespace serial_detail
