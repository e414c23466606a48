#pragma once

#include "ILanguageFactory.h"

// The program's own parts: language.property, language.xml and the built-in message resources.
class TLanguageFactory : public ILanguageFactory {
public:
    std::unique_ptr<TLanguageConfig> CreateConfig() override;
    std::unique_ptr<TLanguageListLoader> CreateListLoader() override;
    std::unique_ptr<TLanguageMessageLoader>
    CreateMessageLoader(const ILanguageDefaultLocale& defaultLocale,
                        IMessageLoaderErrorCallback& errorCallback,
                        const TLanguageErrorTexts& errorTexts) override;
};
