/*
 * Interface that makes the language manager's configuration, list loader and message loader, each
 * returned as a uniquely owned object. The message loader is given the built-in locale table, the
 * callback for missing texts and the error texts to report with.
 */
#pragma once

#include <memory>

class ILanguageDefaultLocale;
class IMessageLoaderErrorCallback;
class TLanguageConfig;
class TLanguageErrorTexts;
class TLanguageListLoader;
class TLanguageMessageLoader;

// Makes the parts of the language manager.
class ILanguageFactory {
public:
    virtual ~ILanguageFactory() = default;

    virtual std::unique_ptr<TLanguageConfig> CreateConfig() = 0;
    virtual std::unique_ptr<TLanguageListLoader> CreateListLoader() = 0;
    virtual std::unique_ptr<TLanguageMessageLoader>
    CreateMessageLoader(const ILanguageDefaultLocale& defaultLocale,
                        IMessageLoaderErrorCallback& errorCallback,
                        const TLanguageErrorTexts& errorTexts) = 0;
};
