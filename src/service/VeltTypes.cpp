/*
 * Checks sign-in input with patterns compiled once into function-local statics, plus plain length
 * tests.
 */
#include "VeltTypes.h"

#include "tolvek/Regex.h"

bool IsValidEmail(const QString& text) {
    static const TRegex email(QStringLiteral(
        R"(^(([^<>()[\]\\.,;:\s@\"]+(\.[^<>()[\]\\.,;:\s@\"]+)*)|(\".+\"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$)"));
    // The length test runs first, so a text over the limit never reaches the regular expression.
    return text.size() <= 50 && email.Matches(text);
}

bool IsValidPhone(const QString& text) {
    static const TRegex phone(QStringLiteral(R"(^1\d{10}$)"));
    return phone.Matches(text);
}

bool IsValidPassword(const QString& text) {
    return text.size() > 5;
}
