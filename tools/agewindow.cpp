#include "tools/agewindow.h"
#include "ui_agewindow.h"

#include "tools/agetrick.h"
#include "tools/toolwindow.h"

#include <QEvent>

AgeWindow::AgeWindow(QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::AgeWindow>())
{
    ui->setupUi(this);
    toolwindow::setUp(this, QSize(380, 250));

    // The trick is computed when the box loses the focus, changed or not;
    // editingFinished would skip an unchanged text.
    ui->编辑框1->installEventFilter(this);
    connect(ui->单选框1, &QRadioButton::clicked, this, [this] { showNumber(true); });
    connect(ui->单选框2, &QRadioButton::clicked, this, [this] { showNumber(false); });
    connect(ui->按钮1, &QPushButton::clicked, this, &QDialog::accept);

    // The stand-ins for 宋体 set their lines edge to edge; a fixed line
    // height gives the red explanation some air at any screen scale and
    // still fits its four lines in the box.
    ui->标签4->setText(QStringLiteral("<p style=\"line-height:16px; white-space:pre-wrap\">%1</p>")
                          .arg(ui->标签4->text().toHtmlEscaped()));

    // A person starts with the number: the first digit typed lands there.
    ui->编辑框1->setFocus(Qt::OtherFocusReason);
}

AgeWindow::~AgeWindow() = default;

bool AgeWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->编辑框1 && event->type() == QEvent::FocusOut)
        computeTrick();
    return QDialog::eventFilter(watched, event);
}

void AgeWindow::computeTrick()
{
    AgeTrickNumber = agetrick::trickNumber(ui->编辑框1->text());
}

void AgeWindow::showNumber(bool birthdayPassed)
{
    ui->编辑框2->setText(agetrick::shownNumber(AgeTrickNumber, birthdayPassed));
    // A number longer than the box reads from its first digit, not its tail.
    ui->编辑框2->setCursorPosition(0);
}
