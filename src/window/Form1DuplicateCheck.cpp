// The duplicate check as the window shows it: its button's caption, the group
// box disabled while it lets events run, its progress and its message boxes.

#include "Form1.h"

#include "ConflictGroups.h"
#include "DuplicateCheck.h"
#include "EntryList.h"
#include "Program.h"
#include "TextHelpers.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QToolButton>

#include <new>

void Form1::Command5Click()
{
    try {
        m_check->Command5Click();
    } catch (const std::bad_alloc &) {
        // The check has ended; the repeats it removed before stay removed.
        const QString failed =
            QStringLiteral("Проверка прервана — ошибка: %1.").arg(BackgroundJob::failureOf(std::current_exception()));
        SetStatus(failed);
        showMessage(failed, Program::name(), Dialogs::Icon::Exclamation);
    }
}

void Form1::checkStateChanged(DuplicateCheckState state)
{
    switch (state) {
    case DuplicateCheckState::Idle:
        Command5->defaultAction()->setText(QStringLiteral("Проверить"));
        enableAfterCheck();
        break;
    case DuplicateCheckState::Running:
        Command5->defaultAction()->setText(QStringLiteral("Стоп"));
        break;
    case DuplicateCheckState::Paused: {
        const auto [outer, inner] = m_check->conflict();
        showMessage(QStringLiteral("Обнаружены разные произношения одного слова!\n")
                        + ConflictGroups::describe(m_list->rowWord(inner), m_list->rowPron(outer),
                                                   m_list->rowPron(inner)),
                    {}, Dialogs::Icon::Exclamation);
        Command5->defaultAction()->setText(QStringLiteral("Далее"));
        enableAfterCheck();
        // The boxes show the conflicting row, so that storing acts on it, and
        // the row is said once the message is closed.
        if (const int pos = m_list->SelectedPos(); pos > 0) {
            showRow(pos);
            sayRow(QStringLiteral("Разные произношения, выбрано"), pos);
        }
        break;
    }
    case DuplicateCheckState::Finished:
        Command5->defaultAction()->setText(QStringLiteral("Проверка"));
        enableAfterCheck();
        break;
    }
}

void Form1::HandleEvents()
{
    // Only a check that lets events run disables the group box: one that ends
    // or pauses within its first stretch leaves it alone, so that a screen
    // reader is not told every control's state twice for nothing and still
    // speaks what follows.
    if (m_check->state() == DuplicateCheckState::Running && Frame1->isEnabled()) {
        // The group box takes the focus with it; it comes back afterwards.
        if (Frame1->isAncestorOf(QApplication::focusWidget()))
            m_focusBeforeCheck = QApplication::focusWidget();
        Frame1->setEnabled(false);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Form1::enableAfterCheck()
{
    if (Frame1->isEnabled())
        return;
    Frame1->setEnabled(true);
    if (m_focusBeforeCheck && m_focusBeforeCheck->isEnabled())
        m_focusBeforeCheck->setFocus(Qt::OtherFocusReason);
    m_focusBeforeCheck = nullptr;
    resumeSort();
}

void Form1::checkProgress(int outer, int removed)
{
    showProgress(NumStr(outer) + u' ' + NumStr(removed),
                 QStringLiteral("Проверка, строка %1, удалено %2").arg(outer).arg(removed));
}

void Form1::checkReport(int removed, int leftWords)
{
    QString text = QStringLiteral("Обнаружено и удалено ")
        + countOf(removed, QStringLiteral("повторный элемент"), QStringLiteral("повторных элемента"),
                  QStringLiteral("повторных элементов"))
        + u'.';
    if (leftWords > 0)
        text += QStringLiteral("\nОставлено слов с разными произношениями: ") + NumStr(leftWords) + u'.';
    showMessage(text, QStringLiteral("Готово!"), Dialogs::Icon::Information);
}
