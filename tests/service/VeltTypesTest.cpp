/*
 * Unit tests for the service layer's plain types: the login field validators, the project tree
 * parsed from service JSON with its parent links and app-set sorting, prototype parsing, and the
 * clearing of account and preview records. Each test builds its input inline and checks public
 * fields directly, so the tests share no state.
 */
#include "service/VeltTypes.h"

#include "service/PreviewInfo.h"
#include "service/UserInfo.h"
#include "service/VeltPrototype.h"
#include "service/VeltZtProject.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

TEST(LoginChecks, EmailPhoneAndPassword) {
    // 39 letters plus the 12 characters of "@example.com" make 51; the table expects this length
    // to fail as an email while mid(1), at 50 characters, passes, so the limit lies between 50 and
    // 51.
    const QString fiftyOne = QString("a").repeated(39) + "@example.com"; // 51 characters
    ASSERT_EQ(fiftyOne.size(), 51);
    // Each row gives the text and the expected result of each of the three validators. The
    // password column is false only for the five-character "12345"; any six characters pass,
    // including six CJK characters.
    const struct {
        QString Text;
        bool Email, Phone, Password;
    } cases[] = {
        {"ann@example.co", true, false, true},
        {"ann@example.c", false, false, true},
        {"ann@[192.168.1.20]", true, false, true},
        {"\"a b\"@example.org", true, false, true},
        {"ann.lee@mail.example.org", true, false, true},
        {"ann@@example.org", false, false, true},
        {"ann example@x.org", false, false, true},
        {fiftyOne, false, false, true},
        {fiftyOne.mid(1), true, false, true},
        {"13812345678", false, true, true},
        {"23812345678", false, false, true},
        {"1381234567", false, false, true},
        {"1381234567a", false, false, true},
        {"12345", false, false, false},
        {"123456", false, false, true},
        {QString::fromUtf8("密码密码密码"), false, false, true},
    };
    // The phone rows require eleven digits with a leading 1: "23812345678" fails on its first
    // digit, and both ten digits and a trailing letter fail.
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidEmail(c.Text), c.Email) << c.Text.toStdString();
        EXPECT_EQ(IsValidPhone(c.Text), c.Phone) << c.Text.toStdString();
        EXPECT_EQ(IsValidPassword(c.Text), c.Password) << c.Text.toStdString();
    }
}

TEST(ProjectTree, NestedAppSetsParseWithTheirParents) {
    // A holds app set B, which holds the plain project C. Children land in AppSets whether or not
    // they are app sets, and each gets a weak Parent pointing back at the node that contains it.
    const auto json = nlohmann::json::parse(
        R"({"name":"A","_id":"1","isAppSet":true,"children":[{"name":"B","_id":"2","isAppSet":true,)"
        R"("children":[{"name":"C","_id":"3"}]}]})");
    auto a = std::make_shared<TVeltZtProject>();
    a->ParseFromJson(json);
    ASSERT_TRUE(a->IsAppSet);
    ASSERT_EQ(a->AppSets.size(), 1u);
    const auto& b = a->AppSets[0];
    EXPECT_EQ(b->Name, "B");
    EXPECT_TRUE(b->IsAppSet);
    EXPECT_EQ(b->Parent.lock(), a);
    ASSERT_EQ(b->AppSets.size(), 1u);
    const auto& c = b->AppSets[0];
    EXPECT_EQ(c->ID, "3");
    EXPECT_FALSE(c->IsAppSet);
    EXPECT_EQ(c->Parent.lock(), b);
    // The search goes down through nested app sets from the given roots and reaches C two levels
    // down.
    EXPECT_EQ(FindProjectByID({a}, "3"), c);
    EXPECT_EQ(FindProjectByID({a}, "2"), nullptr); // an app set is not a project

    // An app set without "children" keeps the ones it had; a project carrying "children" keeps none.
    a->ParseFromJson(nlohmann::json::parse(R"({"name":"A2","_id":"1","isAppSet":true})"));
    EXPECT_EQ(a->AppSets.size(), 1u);
    auto p = std::make_shared<TVeltZtProject>();
    p->ParseFromJson(nlohmann::json::parse(R"({"name":"P","_id":"9","children":[{"name":"X"}]})"));
    EXPECT_TRUE(p->AppSets.empty());
}

TEST(ProjectTree, SortPutsAppSetsFirstAndKeepsTheServiceOrder) {
    TVeltZtProjectList list;
    for (const auto& [name, isSet] : {std::pair{"P1", false}, {"S1", true}, {"P2", false}, {"S2", true}}) {
        auto node = std::make_shared<TVeltZtProject>();
        node->Name = name;
        node->IsAppSet = isSet;
        list.push_back(node);
    }
    // CompareProjects is negative when only the first node is an app set, positive for the reverse
    // (here ±2), and 0 for two nodes of the same kind, so names do not decide the order.
    EXPECT_EQ(CompareProjects(*list[1], *list[0]), -2);
    EXPECT_EQ(CompareProjects(*list[0], *list[1]), 2);
    EXPECT_EQ(CompareProjects(*list[0], *list[2]), 0);
    // Because the comparison is 0 within each kind, the expected S1, S2, P1, P2 shows that the
    // sort keeps the input order among equals.
    SortProjects(list);
    QStringList names;
    for (const auto& node : list)
        names << node->Name;
    EXPECT_EQ(names, QStringList({"S1", "S2", "P1", "P2"}));
}

TEST(Prototype, ParseKeepsThePublishingFields) {
    TVeltPrototype prototype;
    // BaseHash is set before parsing and must survive it, because the JSON does not carry it.
    prototype.BaseHash = "ABC";
    prototype.ParseFromJson(
        nlohmann::json::parse(R"({"name":"Shop","_id":"p1","state":1,"type":"sub-axure-app"})"));
    EXPECT_EQ(prototype.Name, "Shop");
    EXPECT_EQ(prototype.ID, "p1");
    EXPECT_EQ(prototype.State, 1);
    EXPECT_EQ(prototype.PrototypeType, "sub-axure-app");
    EXPECT_EQ(prototype.BaseHash, "ABC");
    // A non-string name and a missing state reset the fields to empty and 0 instead of keeping the
    // earlier "Shop" and 1.
    prototype.ParseFromJson(nlohmann::json::parse(R"({"name":5})")); // wrong types and missing members
    EXPECT_EQ(prototype.Name, "");
    EXPECT_EQ(prototype.State, 0);
}

TEST(Accounts, ClearKeepsTheAddressOnlyWhenAsked) {
    TUserInfo user;
    user.SetEmail("ann@example.org");
    user.SetPassword("secret1");
    user.SetToken("tok");
    TUserInfo copy;
    // Assign copies all three fields, so the checks below show that ClearKeepEmail drops the
    // password and token and keeps only the email.
    copy.Assign(user);
    copy.ClearKeepEmail();
    EXPECT_EQ(copy.Email(), "ann@example.org");
    EXPECT_EQ(copy.Password(), "");
    EXPECT_EQ(copy.Token(), "");
    copy.Clear();
    EXPECT_EQ(copy.Email(), "");

    // Every field starts non-empty or true, so Reset's effect on the port, the flag and FilaName
    // is visible.
    TPreviewInfo preview{"Shop", "http://127.0.0.1", 32767, "42", true};
    preview.Reset();
    EXPECT_EQ(preview.Port, 0);
    EXPECT_FALSE(preview.IsDefaultName);
    EXPECT_TRUE(preview.FilaName.isEmpty());
}
