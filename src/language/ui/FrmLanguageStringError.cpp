/*
 * Builds a fixed-size dialog that lists missing message keys. A white background holds a title
 * label, a read-only text box and a bottom band with one button that accepts the dialog. The
 * window and label texts come from the TLanguageErrorTexts passed in, not from the message table.
 * The list itself comes from FErrorText and is copied into the text box line by line each time the
 * dialog is shown.
 */
#include "FrmLanguageStringError.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <language/LanguageErrorTexts.h>

// Using the customize hint with only the title, system menu and close hints leaves out the
// minimize and maximize buttons.
TFrmLanguageStringError::TFrmLanguageStringError(const TLanguageErrorTexts& texts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(texts.Text(TLanguageErrorTexts::StringMissing));
    setFixedSize(500, 300);

    auto* rectBackground = new QWidget(this);
    rectBackground->setObjectName(QStringLiteral("Rect_Background"));
    rectBackground->setAutoFillBackground(true);
    QPalette palette = rectBackground->palette();
    palette.setColor(QPalette::Window, Qt::white);
    rectBackground->setPalette(palette);
    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    // The window layout has zero margins, so the white widget covers the whole window.
    windowLayout->addWidget(rectBackground);

    auto* layoutClient = new QWidget(rectBackground);
    layoutClient->setObjectName(QStringLiteral("Layout_Client"));
    auto* clientLayout = new QVBoxLayout(layoutClient);
    clientLayout->setContentsMargins(20, 30, 20, 10);
    clientLayout->setSpacing(0);

    Lab_Title = new QLabel(texts.Text(TLanguageErrorTexts::StringMissingTitle), layoutClient);
    Lab_Title->setObjectName(QStringLiteral("Lab_Title"));
    Lab_Title->setWordWrap(false);
    // The fixed vertical policy keeps the title at its own height, so the text box gets the rest
    // of the space.
    Lab_Title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    clientLayout->addWidget(Lab_Title);

    Memo_Error = new QPlainTextEdit(layoutClient);
    Memo_Error->setObjectName(QStringLiteral("Memo_Error"));
    Memo_Error->setReadOnly(true);
    auto* memoLayout = new QHBoxLayout;
    memoLayout->setContentsMargins(2, 10, 2, 0);
    memoLayout->addWidget(Memo_Error);
    // Stretch 1 gives the text box all the spare height in the client area.
    clientLayout->addLayout(memoLayout, 1);

    auto* layoutBottom = new QWidget(rectBackground);
    layoutBottom->setObjectName(QStringLiteral("Layout_Bottom"));
    // 40 is 6 for the top margin, plus 28 for the button, plus 6 for the bottom margin, so the
    // button fits exactly.
    layoutBottom->setFixedHeight(40);
    auto* bottomLayout = new QHBoxLayout(layoutBottom);
    // The band's own right margin of 20 and the button's margins of 6 above and below.
    bottomLayout->setContentsMargins(0, 6, 20, 6);
    // The stretch before the button pushes it against the right margin.
    bottomLayout->addStretch(1);

    // The button keeps its Chinese text whatever language is applied.
    Btn_Ok = new QPushButton(QStringLiteral("确定"), layoutBottom);
    Btn_Ok->setObjectName(QStringLiteral("Btn_Ok"));
    Btn_Ok->setFixedSize(80, 28);
    // As the default button it is triggered by Enter, which accepts the dialog.
    Btn_Ok->setDefault(true);
    connect(Btn_Ok, &QPushButton::clicked, this, &QDialog::accept);
    bottomLayout->addWidget(Btn_Ok);

    auto* backgroundLayout = new QVBoxLayout(rectBackground);
    // The bottom band keeps a margin of 10 from the window's lower edge.
    backgroundLayout->setContentsMargins(0, 0, 0, 10);
    backgroundLayout->setSpacing(0);
    // The client area stretches, while the bottom band keeps its fixed height of 40.
    backgroundLayout->addWidget(layoutClient, 1);
    backgroundLayout->addWidget(layoutBottom);

    // Centers the dialog on the available area. For an area at 0,0 of size 1920x1040 the center is
    // 959,519; rect() of 500x300 has center 249,149, so the dialog moves to 710,370. Without a
    // primary screen the position is left unchanged.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmLanguageStringError::showEvent(QShowEvent* event) {
    // Runs before the base handler, so the box is refilled every time the dialog is shown,
    // including repeated shows.
    FormShow();
    QDialog::showEvent(event);
}

void TFrmLanguageStringError::FormShow() {
    // Cleared first; otherwise a second show would append the same lines again.
    Memo_Error->clear();
    QString text = FErrorText;
    // Dropping \r turns \r\n line ends into \n. For example, "a\r\nb\n" becomes "a\nb\n" and
    // splits into "a", "b" and an empty last line. Since LoadLanguage ends every report line with
    // '\n', the box always ends in an empty line.
    text.remove(QLatin1Char('\r'));
    for (const QString& line : text.split(QLatin1Char('\n')))
        Memo_Error->appendPlainText(line);
}
