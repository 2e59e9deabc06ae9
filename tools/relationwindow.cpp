#include "relationwindow.h"

#include "relation.h"
#include "toolwindow.h"

RelationWindow::RelationWindow(QWidget *parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    toolwindow::setUp(this, QSize(380, 250));
    connect(ui.按钮1, &QPushButton::clicked, this, &RelationWindow::showVerdict);
}

void RelationWindow::showVerdict()
{
    RelationIndex = relation::verdictIndex(ui.编辑框1->text(), ui.编辑框2->text());
    const QString verdict = relation::verdictText(RelationIndex);
    if (!verdict.isNull())
        ui.标签5->setText(verdict);
}
