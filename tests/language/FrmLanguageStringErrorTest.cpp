// The missing-string report window.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <language/LanguageErrorTexts.h>
#include <language/ui/FrmLanguageStringError.h>
#include <language/ui/LanguageErrorWindows.h>

namespace {

// Two CRLF-terminated lines. The tests expect them back as two lines without '\r', plus an empty
// third entry that follows the final break.
const QString TwoLineReport = "Keyword: Back is missing\r\nKeyword: Login is missing\r\n";

// Splits the memo text on '\n' only, so a trailing line break yields a final empty string. It
// assumes a child named Memo_Error exists.
QStringList MemoLines(const TFrmLanguageStringError& window) {
    return window.findChild<QPlainTextEdit*>("Memo_Error")->toPlainText().split('\n');
}

} // namespace

// Shows the window before checking, so layout values such as the window size and the button
// position are read from the shown window.
TEST(FrmLanguageStringErrorTest, ShowsEachReportLineUnderTheHeading) {
    TFrmLanguageStringError window(TLanguageErrorTexts::English());
    window.SetErrorText(TwoLineReport);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(window.windowTitle(), "String resource is missing");
    EXPECT_EQ(window.findChild<QLabel*>("Lab_Title")->text(),
              "Failed to load Zanthera string resource as the following resource is missing:");
    EXPECT_EQ(MemoLines(window), QStringList({"Keyword: Back is missing", "Keyword: Login is missing", ""}));
    EXPECT_TRUE(window.findChild<QPlainTextEdit*>("Memo_Error")->isReadOnly());
    EXPECT_EQ(window.size(), QSize(500, 300));
    const QPushButton* ok = window.findChild<QPushButton*>("Btn_Ok");
    EXPECT_EQ(ok->size(), QSize(80, 28));
    // Bottom right, 20 from the right edge and 16 from the bottom (band margin 10, button margin 6).
    EXPECT_EQ(ok->mapTo(&window, QPoint(80, 28)), QPoint(500 - 20, 300 - 16));

    // Showing again lists the report once.
    window.hide();
    window.show();
    // 3 is the two report lines plus the empty entry after the last break. A report appended twice
    // would split into 5 entries.
    EXPECT_EQ(MemoLines(window).size(), 3);

    // Saves a screenshot only when ZAN_SCREENSHOT_DIR is set and non-empty; otherwise nothing is
    // written.
    const QString shots = qEnvironmentVariable("ZAN_SCREENSHOT_DIR");
    if (!shots.isEmpty()) window.grab().save(QDir(shots).filePath("FrmLanguageStringError.png"));
}

// The window is built but never shown, so its title, label and button text must already be set by
// the constructor.
TEST(FrmLanguageStringErrorTest, ChineseTextsButTheSameButton) {
    TFrmLanguageStringError window(TLanguageErrorTexts::Chinese());
    EXPECT_EQ(window.windowTitle(), "字符串资源缺失");
    EXPECT_EQ(window.findChild<QLabel*>("Lab_Title")->text(),
              "获取Zanthera所需要的字符串资源失败，以下字符串资源缺失：");
    EXPECT_EQ(window.findChild<QPushButton*>("Btn_Ok")->text(), "确定");
}

// ShowMissingStrings blocks in a modal loop, so the checks run from a zero-delay timer that fires
// inside that loop. The timer finds the active modal widget, reads its memo and clicks OK to end
// the loop; only then does `shown` get compared.
TEST(FrmLanguageStringErrorTest, WindowHookShowsTheReportModallyUntilOk) {
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TFrmLanguageStringError*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        shown = MemoLines(*window);
        QTest::mouseClick(window->findChild<QPushButton*>("Btn_Ok"), Qt::LeftButton);
    });
    LanguageErrorWindows().ShowMissingStrings(TLanguageErrorTexts::English(), TwoLineReport);
    EXPECT_EQ(shown, QStringList({"Keyword: Back is missing", "Keyword: Login is missing", ""}));
}
