#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class RelationWindow;
}

// The stroke-count relationship test: two numbers in, one verdict out.
class RelationWindow : public QDialog
{
    Q_OBJECT

public:
    explicit RelationWindow(QWidget *parent = nullptr);
    ~RelationWindow() override;

private:
    void showVerdict();

    std::unique_ptr<Ui::RelationWindow> ui;
};
