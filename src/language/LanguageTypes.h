/*
 * Defines the language identifiers and the single key list, ZAN_MESSAGE_KEYS, from which three
 * things are generated in step: the TZanMessageID enumerators, ZanMessageCount and the key strings
 * in the .cpp. Because all three expand the same list, an identifier's value, its key's position
 * and its table index always agree. TZanMessageStrs is the table a language is loaded into.
 * SetZanMessages publishes that table and ZanMessage reads it by identifier. TZanLanguageID ties a
 * key to the code and display name the rest of the language code works with.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>

// The languages the program knows, and the message table every interface text is read from.

enum class TZanLangCode { zh_CN, zh_TW, en_US, ja_JP };

// The locales whose lists of built-in languages the language manager knows.
enum class TZanLanguageLocale { mslEnglish, mslChinese, mslJapanese };

// One language: its code, its key ("en-US") and its name in its own language. A language added
// through language.xml has no code of its own and carries en_US, the language its gaps are filled from.
struct TZanLanguageID {
    // ReadLanguages never sets the code, so every language from language.xml keeps this default,
    // while the built-in entries set theirs explicitly.
    TZanLangCode LangCode = TZanLangCode::en_US;
    // A language's identity. It is compared case-sensitively in every lookup and used as the
    // .property file name for added languages. For built-in ones, with '-' turned into '_' and the
    // result upper-cased, it forms the resource name. It is empty in a default-constructed ID,
    // which is why ApplyLanguage's first call always loads.
    QString LangKey;
    // For an added language this is the langDisplay attribute with control characters trimmed, or
    // empty when the attribute is absent.
    QString LangDisplay;
};

// Every key of the message table, in table order. A message file holds one line per key.
#define ZAN_MESSAGE_KEYS(X)                                                                                  \
    X(OK)                                                                                                    \
    X(Cancel)                                                                                                \
    X(Yes)                                                                                                   \
    X(No)                                                                                                    \
    X(Good)                                                                                                  \
    X(AppCaption)                                                                                            \
    X(Back)                                                                                                  \
    X(Password)                                                                                              \
    X(Login)                                                                                                 \
    X(LoginAddress)                                                                                          \
    X(LoginAccountPromt)                                                                                     \
    X(LoginWeChat)                                                                                           \
    X(LoginRegister)                                                                                         \
    X(LoginForgotPassword)                                                                                   \
    X(LoginViewTutorial)                                                                                     \
    X(LoginAccountInValidateHint)                                                                            \
    X(LoginAddressInValidateHint)                                                                            \
    X(LoginWeChatScan)                                                                                       \
    X(LoginError)                                                                                            \
    X(ErrorAddressHint)                                                                                      \
    X(PDAddressHint)                                                                                         \
    X(LoginLark)                                                                                             \
    X(TeamSetTeamAndProject)                                                                                 \
    X(TeamStart)                                                                                             \
    X(TeamGetTeamInfoFailedHint)                                                                             \
    X(TeamGetProjectInfoFailedHint)                                                                          \
    X(NoAxurePreview)                                                                                        \
    X(StartUpload)                                                                                           \
    X(MyProjectLabel)                                                                                        \
    X(SwitchTeam)                                                                                            \
    X(SwitchAccount)                                                                                         \
    X(SwitchPort)                                                                                            \
    X(NewProjectPlaceHolder)                                                                                 \
    X(PrivateProject)                                                                                        \
    X(TeamProject)                                                                                           \
    X(LatestVersion)                                                                                         \
    X(GettingFiles)                                                                                          \
    X(CheckingNeedUpdate)                                                                                    \
    X(Uploading)                                                                                             \
    X(NoNeedUpload)                                                                                          \
    X(UploadSuccess)                                                                                         \
    X(ViewProject)                                                                                           \
    X(EmptyProjectName)                                                                                      \
    X(NoSelectedProject)                                                                                     \
    X(NoSelectedTeam)                                                                                        \
    X(NoProject)                                                                                             \
    X(PortInputPlaceHolder)                                                                                  \
    X(CreateProjectSuccess)                                                                                  \
    X(CreateProjectFailed)                                                                                   \
    X(AxureServerError)                                                                                      \
    X(CheckUpdateFailed)                                                                                     \
    X(UploadFailed)                                                                                          \
    X(InputPortError)                                                                                        \
    X(NoAppSet)                                                                                              \
    X(AppSet)                                                                                                \
    X(ProjectName)                                                                                           \
    X(ProjectPath)                                                                                           \
    X(AppSetEmpty)                                                                                           \
    X(SearchPlaceholder)                                                                                     \
    X(SearchNoResult)                                                                                        \
    X(Project)                                                                                               \
    X(Document)                                                                                              \
    X(NoDocument)                                                                                            \
    X(NewDocumentPlacholder)                                                                                 \
    X(SelectProject)                                                                                         \
    X(SelectDocument)                                                                                        \
    X(PreviewFileName)                                                                                       \
    X(CheckListTitle)                                                                                        \
    X(CheckPreview)                                                                                          \
    X(PreviewPort)                                                                                           \
    X(Parsing)                                                                                               \
    X(ClearCache)                                                                                            \
    X(ClearCacheSucceed)                                                                                     \
    X(PollingHint)                                                                                           \
    X(DefaultPrototypeName)                                                                                  \
    X(NewProject)                                                                                            \
    X(Refresh)                                                                                               \
    X(Settings)                                                                                              \
    X(Homepage)                                                                                              \
    X(NewVersionHint)                                                                                        \
    X(ErrorHint)                                                                                             \
    X(ErrorPrompt)                                                                                           \
    X(Support)                                                                                               \
    X(FeedbackFailedHint)                                                                                    \
    X(FeedbackSucceedHint)                                                                                   \
    X(Submit)                                                                                                \
    X(PreviewHelpTop)                                                                                        \
    X(PreviewHelpCenter)                                                                                     \
    X(PreviewURLLeft)                                                                                        \
    X(PreviewURLRight)

// One identifier per text: "msg" followed by the text's key.
enum class TZanMessageID {
// Token pasting turns X(OK) into msgOK, X(Cancel) into msgCancel and so on. With no explicit
// values they count up from 0 (msgOK is 0, msgCancel 1, msgYes 2), and each value is that text's
// index in TZanMessageStrs.
#define ZAN_MESSAGE_ENUMERATOR(key) msg##key,
    // Adding a key to the list adds an enumerator, a table slot and a key string together. Each
    // built-in resource then needs a line for the new key; otherwise loading that language reports
    // it missing and start-up fails. An added .property file without the key takes the English
    // text instead.
    ZAN_MESSAGE_KEYS(ZAN_MESSAGE_ENUMERATOR)
#undef ZAN_MESSAGE_ENUMERATOR
};

// Each key expands to +1, so the count is 0 followed by one +1 per key, worked out at compile
// time.
#define ZAN_MESSAGE_COUNT_ONE(key) +1
// Sizes both TZanMessageStrs and MessageKeys, and bounds the loop in LoadLanguage.
inline constexpr std::size_t ZanMessageCount = 0 ZAN_MESSAGE_KEYS(ZAN_MESSAGE_COUNT_ONE);
#undef ZAN_MESSAGE_COUNT_ONE

// One text per message identifier, indexed by the identifier's value.
using TZanMessageStrs = std::array<QString, ZanMessageCount>;

// The key of a message identifier: its name without "msg".
QString MessageKey(TZanMessageID id);

// The built-in languages, in order: zh-CN, zh-TW, en-US, ja-JP.
const QList<TZanLanguageID>& BuiltInLanguages();
// The keys of the built-in languages that belong to a locale.
QStringList DefaultLanguageKeys(TZanLanguageLocale locale);

// The process-wide message table. It is filled while a language is applied at start-up and only
// read afterwards, from any thread.
const QString& ZanMessage(TZanMessageID id);
// Copies the whole table, so no text of the previously applied language survives. ApplyLanguage
// calls it only after LoadLanguage has returned a complete table.
void SetZanMessages(const TZanMessageStrs& messages);
