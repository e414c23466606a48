#pragma once

#include <QString>
#include <memory>
#include <nlohmann/json_fwd.hpp>

// A JSON object document kept in memory and stored in one file. Subclasses name the file and give the
// default content; a file that is missing or cannot be read or parsed is replaced by the default
// document at once. Make objects with Create<T>(), which opens the file once the object is complete.
class TAppOptionBase {
public:
    virtual ~TAppOptionBase();
    TAppOptionBase(const TAppOptionBase&) = delete;
    TAppOptionBase& operator=(const TAppOptionBase&) = delete;

    template <class T, class... Args> static std::unique_ptr<T> Create(Args&&... args) {
        auto options = std::make_unique<T>(std::forward<Args>(args)...);
        options->Open();
        return options;
    }

    // Loads the document from the file, or falls back to the default (see above).
    virtual void Open();
    // Writes the document as indented JSON, replacing the file; failures are ignored.
    virtual void Save();

    // Removes every member, leaving an empty object.
    void Clear();
    // The document as JSON text, indented or on one line.
    QString AsJSON(bool indent) const;
    nlohmann::ordered_json& AsJSONObject() { return *FData; }
    const std::shared_ptr<nlohmann::ordered_json>& Data() const { return FData; }

protected:
    TAppOptionBase();
    // Replaces the document by the default content and saves it; failures leave what could be done.
    virtual void ResetToDefault();
    virtual QString GetFileName() const = 0;
    virtual QString GetDefaultText() const = 0;
    // Makes the text, when it is a JSON object, the document; false otherwise.
    bool SetDocumentText(const QString& text);

private:
    std::shared_ptr<nlohmann::ordered_json> FData;
};
