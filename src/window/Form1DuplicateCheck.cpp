// The duplicate check as the window runs it.

#include "Form1.h"
#include "Form1Host.h"

#include "DuplicateCheck.h"

#include <QGroupBox>
#include <QToolButton>

void Form1Host::setCommand5Caption(const QString &caption)
{
    m_form.Command5->setText(caption);
}

void Form1Host::setFrame1Enabled(bool enabled)
{
    m_form.Frame1->setEnabled(enabled);
}

void Form1Host::SetStatus(const QString &text)
{
    m_form.SetStatus(text);
}

void Form1Host::HandleEvents()
{
    m_form.HandleEvents();
}

void Form1Host::showMessage(const QString &text, MessageIcon icon, const QString &title)
{
    m_form.showMessage(text, title,
                       icon == MessageIcon::Exclamation ? Dialogs::Icon::Exclamation : Dialogs::Icon::Information);
}

void Form1::createDuplicateCheck()
{
    m_host = std::make_unique<Form1Host>(*this);
    m_check = std::make_unique<DuplicateCheck>(*m_list, *m_host);
    Command5->setText(DuplicateCheck::initialCaption());
}

void Form1::Command5Click()
{
    m_check->Command5Click();
}

DuplicateCheck &Form1::duplicateCheck()
{
    return *m_check;
}
