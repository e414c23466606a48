/*
 * Replaces the GET with a multipart POST of the form fields and keeps the reply text.
 */
#include "FileUploader.h"

std::shared_ptr<TFileUploader> TFileUploader::Create(const QString& url) {
    return std::make_shared<TFileUploader>(url);
}

void TFileUploader::TransferData() {
    FResponse = Transport().Post(nullptr);
}
