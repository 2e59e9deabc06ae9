#pragma once

#include "app/windowopener.h"

class Services;

// Opens the real windows, each in a nested event loop of its own.
class ModalWindows : public WindowOpener
{
public:
    explicit ModalWindows(Services &services) : m_services(services) { }
    void open(Window which, QWidget *owner) override;

private:
    Services &m_services;
};
