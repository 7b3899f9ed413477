#pragma once

#include "DuplicateCheckHost.h"

class Form1;

/// The window's side of the duplicate check: its button, its group box, its
/// status line, its event handling and its message boxes.
class Form1Host final : public DuplicateCheckHost
{
public:
    explicit Form1Host(Form1 &form) : m_form(form) {}

    void setCommand5Caption(const QString &caption) override;
    void setFrame1Enabled(bool enabled) override;
    void SetStatus(const QString &text) override;
    void HandleEvents() override;
    void showMessage(const QString &text, MessageIcon icon, const QString &title) override;

private:
    Form1 &m_form;
};
