#pragma once

#include <QString>

class TParamHeaders;

// How a request's form fields travel: as a multipart form, as form-body text, or as form-body text
// (or a raw body stream) labelled JSON.
enum class TBodyType { btFormData, btFormUrlencoded, btRaw };

// What a transport reads from a request: its full address with query, its lists and its body type.
// The transport adds the body type's "Content-Type" to the header list, hence the writable list.
class IRequest {
public:
    virtual ~IRequest() = default;
    virtual QString URL() const = 0;
    virtual const TParamHeaders& Parameter() const = 0;
    virtual TParamHeaders& Header() = 0;
    virtual const TParamHeaders& FormHeader() const = 0;
    virtual TBodyType GetBodyType() const = 0;
};
