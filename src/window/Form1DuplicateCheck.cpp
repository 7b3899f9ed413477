// The duplicate check as the window shows it: its button's caption, the group
// box disabled while it runs, its progress and its message boxes.

#include "Form1.h"

#include "ConflictGroups.h"
#include "DuplicateCheck.h"
#include "EntryList.h"
#include "TextHelpers.h"

#include <QGroupBox>
#include <QToolButton>

void Form1::Command5Click()
{
    m_check->Command5Click();
}

void Form1::checkStateChanged(DuplicateCheckState state)
{
    switch (state) {
    case DuplicateCheckState::Idle:
        Command5->setText(QStringLiteral("Проверить"));
        Frame1->setEnabled(true);
        break;
    case DuplicateCheckState::Running:
        Command5->setText(QStringLiteral("Стоп"));
        Frame1->setEnabled(false);
        break;
    case DuplicateCheckState::Paused: {
        const auto [outer, inner] = m_check->conflict();
        showMessage(QStringLiteral("Обнаружены разные произношения одного слова!\n")
                        + ConflictGroups::describe(m_list->rowWord(inner), m_list->rowPron(outer),
                                                   m_list->rowPron(inner)),
                    {}, Dialogs::Icon::Exclamation);
        Command5->setText(QStringLiteral("Далее"));
        Frame1->setEnabled(true);
        // The boxes show the conflicting row, so that storing acts on it.
        if (const int pos = m_list->SelectedPos(); pos > 0)
            showRow(pos);
        break;
    }
    case DuplicateCheckState::Finished:
        Command5->setText(QStringLiteral("Проверка"));
        Frame1->setEnabled(true);
        break;
    }
}

void Form1::checkProgress(int outer, int removed)
{
    SetStatus(NumStr(outer) + u' ' + NumStr(removed));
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
