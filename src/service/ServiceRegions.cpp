/*
 * Holds the two fixed sets of public service addresses and the Lark connect address. Each region
 * is built once, on first use, in a function-local static and returned by reference, so callers
 * may keep the reference. The Lark address is built as a new string on every call.
 */
#include "ServiceRegions.h"

// There is no public service yet: the reserved ".example" domain stands in until one exists.

const TServiceRegion& ChinaRegion() {
    // The values follow TServiceRegion's field order, so swapping two lines would silently swap,
    // for example, the register and forgot-password addresses.
    static const TServiceRegion region{
        QStringLiteral("https://www.velt-cn.example/?home=1"),
        QStringLiteral("https://app.velt-cn.example"),
        QStringLiteral("https://api.velt-cn.example/v1/"),
        QStringLiteral("https://account.velt-cn.example/"
                       "signup?next=https%3A%2F%2Fapp.velt-cn.example%2Fapp%3Fhmsr%3Dvelt-axure"),
        QStringLiteral("https://account.velt-cn.example/"
                       "forgotpassword?next=https%3A%2F%2Fapp.velt-cn.example%2Fapp%3Fhmsr%3Dvelt-axure"),
        QStringLiteral("https://help.velt-cn.example/p/234"),
        QStringLiteral("support@velt-cn.example"),
    };
    return region;
}

const TServiceRegion& InternationalRegion() {
    static const TServiceRegion region{
        QStringLiteral("https://www.velt.example/?home=1"),
        QStringLiteral("https://app.velt.example"),
        QStringLiteral("https://api.velt.example/v1/"),
        QStringLiteral("https://account.velt.example/signup?next=https%3A%2F%2Fapp.velt.example%2Fapp"),
        QStringLiteral(
            "https://account.velt.example/forgotpassword?next=https%3A%2F%2Fapp.velt.example%2Fapp"),
        QStringLiteral("https://help.velt.example/p/323"),
        QStringLiteral("support@velt.example"),
    };
    return region;
}

// The value ends in an open "state" parameter with nothing after it, so whatever is appended
// becomes that parameter's value.
QString LarkConnectURL() {
    return QStringLiteral("https://open.larksuite.example/connect/qrconnect/page/sso/"
                          "?redirect_uri=https%3A%2F%2Faccount.velt.example%2Flark&app_id=cli_velt_axure"
                          "&state=pluginCode_");
}
