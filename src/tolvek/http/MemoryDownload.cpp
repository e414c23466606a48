/*
 * Makes a TMemoryDownload for the URL, owned by a shared pointer.
 */
#include "MemoryDownload.h"

std::shared_ptr<TMemoryDownload> TMemoryDownload::Create(const QString& url) {
    return std::make_shared<TMemoryDownload>(url);
}
