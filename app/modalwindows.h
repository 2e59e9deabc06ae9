#pragma once

#include "app/windowopener.h"

// Opens the real windows, each in a nested event loop of its own.
class ModalWindows : public WindowOpener
{
public:
    void open(Window which, QWidget *owner) override;
};
