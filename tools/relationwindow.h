#pragma once

#include "ui_relationwindow.h"

#include <QDialog>

// The stroke-count relationship test: two numbers in, one verdict out.
class RelationWindow : public QDialog
{
    Q_OBJECT

public:
    explicit RelationWindow(QWidget *parent = nullptr);

private:
    void showVerdict();

    Ui::RelationWindow ui;
};
