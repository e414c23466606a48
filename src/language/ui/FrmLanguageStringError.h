#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TLanguageErrorTexts;

// The modal report of texts missing from a message file: a heading and the list of missing keys.
class TFrmLanguageStringError : public QDialog {
    Q_OBJECT

public:
    // Caption and heading come from the language manager's active error texts.
    explicit TFrmLanguageStringError(const TLanguageErrorTexts& texts, QWidget* parent = nullptr);

    // The report: one line per missing key, separated by line breaks. Set before showing.
    const QString& ErrorText() const { return FErrorText; }
    void SetErrorText(const QString& text) { FErrorText = text; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    QString FErrorText;
    QLabel* Lab_Title;
    QPlainTextEdit* Memo_Error;
    QPushButton* Btn_Ok;
};
