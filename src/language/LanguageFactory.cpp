/*
 * Makes the program's own language parts. Each Create call returns a new object owned by the
 * caller, and the message loader receives the locale table, error callback and error texts
 * unchanged.
 */
#include "LanguageFactory.h"

#include "LanguageConfig.h"
#include "LanguageListLoader.h"
#include "LanguageMessageLoader.h"

std::unique_ptr<TLanguageConfig> TLanguageFactory::CreateConfig() {
    return std::make_unique<TLanguageConfig>();
}

std::unique_ptr<TLanguageListLoader> TLanguageFactory::CreateListLoader() {
    return std::make_unique<TLanguageListLoader>();
}

std::unique_ptr<TLanguageMessageLoader>
TLanguageFactory::CreateMessageLoader(const ILanguageDefaultLocale& defaultLocale,
                                      IMessageLoaderErrorCallback& errorCallback,
                                      const TLanguageErrorTexts& errorTexts) {
    return std::make_unique<TLanguageMessageLoader>(defaultLocale, errorCallback, errorTexts);
}
