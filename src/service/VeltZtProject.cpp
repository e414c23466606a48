/*
 * Builds and searches a team's project tree. Parsing recurses into app sets and links each child
 * back through a weak Parent pointer. Sorting moves app sets ahead of projects, and lookup walks
 * the tree depth first.
 */
#include "VeltZtProject.h"

#include "JsonReader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

void TVeltZtProject::ParseFromJson(const nlohmann::json& json) {
    Name = JsonReader::String(json, "name");
    ID = JsonReader::String(json, "_id");
    IsAppSet = JsonReader::Bool(json, "isAppSet");
    // A plain project skips "children" entirely.
    if (!IsAppSet) return;
    const nlohmann::json& children = JsonReader::Member(json, "children");
    if (!children.is_array()) return;
    AppSets.clear();
    for (const nlohmann::json& element : children) {
        auto child = std::make_shared<TVeltZtProject>();
        child->ParseFromJson(element);
        // weak_from_this leaves Parent empty when this node is not already held by a shared_ptr.
        child->Parent = weak_from_this();
        AppSets.push_back(std::move(child));
    }
}

void TVeltZtProject::InsertChild(const TVeltZtProjectPtr& child) {
    child->Parent = weak_from_this();
    AppSets.insert(AppSets.begin(), child);
}

int CompareProjects(const TVeltZtProject& a, const TVeltZtProject& b) {
    if (a.IsAppSet == b.IsAppSet) return 0;
    return a.IsAppSet ? -2 : 2;
}

void SortProjects(TVeltZtProjectList& list) {
    std::stable_sort(list.begin(), list.end(), [](const TVeltZtProjectPtr& a, const TVeltZtProjectPtr& b) {
        return CompareProjects(*a, *b) < 0;
    });
}

TVeltZtProjectPtr FindProjectByID(const TVeltZtProjectList& list, const QString& id) {
    for (const TVeltZtProjectPtr& node : list) {
        // An app set's own ID never matches. The first hit in depth-first order wins, so a project
        // inside an earlier app set beats a later top-level project with the same ID.
        if (!node->IsAppSet && node->ID == id) return node;
        if (node->IsAppSet)
            if (auto found = FindProjectByID(node->AppSets, id)) return found;
    }
    return nullptr;
}
