/*
 * Wires the dialog's button to showVerdict. It stores the index in RelationIndex and has 标签5
 * announce the verdict if there is one.
 */
#include "tools/relationwindow.h"
#include "ui_relationwindow.h"

#include "tools/relation.h"
#include "tools/toolwindow.h"

RelationWindow::RelationWindow(QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::RelationWindow>())
{
    ui->setupUi(this);
    toolwindow::setUp(this, QSize(380, 250));
    connect(ui->按钮1, &QPushButton::clicked, this, &RelationWindow::showVerdict);
}

RelationWindow::~RelationWindow() = default;

void RelationWindow::showVerdict()
{
    // Stored even when the index has no verdict, so RelationIndex always holds the last
    // computation.
    RelationIndex = relation::verdictIndex(ui->编辑框1->text(), ui->编辑框2->text());
    const QString verdict = relation::verdictText(RelationIndex);
    // An index without a verdict announces nothing.
    if (!verdict.isNull())
        ui->标签5->announce(verdict);
}
