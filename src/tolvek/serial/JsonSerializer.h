#pragma once

#include "AbstractSerializer.h"

#include <nlohmann/json_fwd.hpp>

// The JSON form: objects are JSON objects, lists arrays, numbers numbers, everything else strings. The
// document is written on one line in pure ASCII (\u escapes below 32 and above 127), members in mapping
// order.
class TJsonSerializer : public TAbstractSerializer<nlohmann::ordered_json*> {
public:
    explicit TJsonSerializer(const TTypeInfo& rootType);
    ~TJsonSerializer() override;

protected:
    void NewDocument(const QString& rootName) override;
    nlohmann::ordered_json* RootNode() override;
    size_t ListCount(nlohmann::ordered_json* list) override;
    nlohmann::ordered_json* ListItem(nlohmann::ordered_json* list, size_t index) override;
    std::optional<nlohmann::ordered_json*> ChildByName(nlohmann::ordered_json* parent, const QString& name,
                                                       TMemberNodeType type) override;
    nlohmann::ordered_json* AddObjectChild(nlohmann::ordered_json* parent, const QString& name) override;
    nlohmann::ordered_json* AddListChild(nlohmann::ordered_json* parent, const QString& name) override;
    void AddInteger(nlohmann::ordered_json* parent, const QString& name, TMemberNodeType type,
                    qint64 value) override;
    void AddFloat(nlohmann::ordered_json* parent, const QString& name, TMemberNodeType type,
                  double value) override;
    void AddText(nlohmann::ordered_json* parent, const QString& name, TMemberNodeType type,
                 const QString& value) override;
    qint64 ReadInteger(nlohmann::ordered_json* node) override;
    double ReadFloat(nlohmann::ordered_json* node) override;
    QString ReadText(nlohmann::ordered_json* node) override;
    void LoadDocument(QIODevice& stream) override;
    void SaveDocument(QIODevice& stream) override;

private:
    nlohmann::ordered_json* Add(nlohmann::ordered_json* parent, const QString& name,
                                nlohmann::ordered_json value);

    std::unique_ptr<nlohmann::ordered_json> FDocument;
};

// The document as one line of pure ASCII: every character below 32 or above 127 inside a string is
// written as \u and four hexadecimal digits.
std::string DumpAsciiJson(const nlohmann::ordered_json& document);
