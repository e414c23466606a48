#pragma once

#include <QString>

// The fixed addresses of the public service, per region.
struct TServiceRegion {
    QString Homepage;
    QString WebSite; // no trailing "/"
    QString ApiBase; // ends in "/v1/"
    QString RegisterURL;
    QString ForgotPasswordURL;
    QString TutorialURL;
    QString SupportEmail;
};

const TServiceRegion& ChinaRegion();
const TServiceRegion& InternationalRegion();
// Lark's QR-connect page for the service; the login view appends its plug-in code.
QString LarkConnectURL();
