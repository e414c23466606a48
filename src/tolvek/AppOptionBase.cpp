#include "AppOptionBase.h"

#include "FileSaver.h"
#include "SystemUtils.h"
#include "TextUtils.h"

#include <QFile>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

TAppOptionBase::TAppOptionBase() : FData(std::make_shared<ordered_json>(ordered_json::object())) {}

TAppOptionBase::~TAppOptionBase() = default;

bool TAppOptionBase::SetDocumentText(const QString& text) {
    ordered_json document = ordered_json::parse(text.toStdString(), nullptr, false);
    if (!document.is_object()) return false; // also a text that is not JSON at all (discarded)
    *FData = std::move(document);
    return true;
}

void TAppOptionBase::Open() {
    QFile file(GetFileName());
    if (!file.open(QIODevice::ReadOnly) ||
        !SetDocumentText(DecodeWithByteOrderMark(file.readAll(), TTextEncoding::Ansi)))
        ResetToDefault();
}

void TAppOptionBase::ResetToDefault() {
    Clear();
    SetDocumentText(GetDefaultText());
    try {
        ForceFileFolder(GetFileName());
        Save();
    } catch (const std::exception&) {
        // The defaults stay in memory; the next save tries again.
    }
}

void TAppOptionBase::Save() {
    try {
        SaveFileReplacing(GetFileName(), EncodeText(AsJSON(true), TTextEncoding::Ansi));
    } catch (const std::exception&) {
        // Failures of local files never reach the user.
    }
}

void TAppOptionBase::Clear() {
    *FData = ordered_json::object();
}

QString TAppOptionBase::AsJSON(bool indent) const {
    return QString::fromStdString(FData->dump(indent ? 2 : -1));
}
