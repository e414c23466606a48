#pragma once

#include <QString>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

class TVeltZtProject;
using TVeltZtProjectPtr = std::shared_ptr<TVeltZtProject>;
using TVeltZtProjectList = std::vector<TVeltZtProjectPtr>;

// A node of a team's project tree: a project (where prototypes live) or an app set (a folder of
// projects and app sets). A node owns its children; Parent is the app set that holds it.
class TVeltZtProject : public std::enable_shared_from_this<TVeltZtProject> {
public:
    QString Name;
    QString ID;
    bool IsAppSet = false;
    bool Collapse = true;
    TVeltZtProjectList AppSets;
    std::weak_ptr<TVeltZtProject> Parent;

    // Reads "name", "_id", "isAppSet" and, for an app set, replaces its children by "children"
    // (to any depth) when that member is present.
    void ParseFromJson(const nlohmann::json& json);
    // Inserts the child at the front of this node's children and becomes its parent.
    void InsertChild(const TVeltZtProjectPtr& child);
};

// App sets before projects: -2 when only a is an app set, 2 when only b is, 0 otherwise.
int CompareProjects(const TVeltZtProject& a, const TVeltZtProject& b);
// Puts app sets first, keeping the order within each group.
void SortProjects(TVeltZtProjectList& list);
// The project (not app set) with that ID anywhere in the tree, or nullptr.
TVeltZtProjectPtr FindProjectByID(const TVeltZtProjectList& list, const QString& id);
