/*
 * Asks the user things through modal boxes built on the stack: messages, yes/no questions, file
 * names, a choice from a list and the import review. Each call blocks in exec() until the user
 * answers, and the answer comes back as the return value. Opening and saving share one helper. A
 * cancelled file dialog or list gives nullopt, while a refused question or review gives false.
 */
#include "QtDialogs.h"

#include "ImportDialog.h"
#include "Program.h"
#include "SpokenForm.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

Dialogs::~Dialogs() = default;

namespace {

// Runs the dialog for both opening and saving, since only the accept mode differs. The result is
// the first selected file, or nullopt when the user cancels or nothing is selected.
std::optional<QString> runFileDialog(QWidget *parent, const Dialogs::FileRequest &request, bool save)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening takes a typed name of a file that does not exist yet: the load
    // reports it later.
    dialog.setFileMode(QFileDialog::AnyFile);
    // The name of an existing file comes back without a question when saving, so a caller that
    // cares about overwriting has to ask for itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilter(request.filter);
    // Room for the name, size, type and date columns, each shown whole; the
    // name takes what is left.
    dialog.resize(760, 460);
    // The view is a child inside Qt's own dialog, found by its object name. A dialog without it,
    // such as a native one, simply keeps its own columns.
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    const QFileInfo preset(request.fileName);
    // A full path whose folder exists opens that folder. Otherwise the dialog starts in
    // request.folder and only the name is kept: "/gone/a.txt" gives "a.txt" there.
    if (!request.fileName.isEmpty() && preset.isAbsolute() && preset.dir().exists()) {
        dialog.setDirectory(preset.dir());
        dialog.selectFile(preset.fileName());
    } else {
        dialog.setDirectory(request.folder);
        if (!request.fileName.isEmpty())
            dialog.selectFile(preset.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

/// Gives a screen reader the message's @p text in words: quotation marks,
/// colons and dashes are not read out by name.
void sayInWords(QMessageBox &box, const QString &text)
{
    // The label is also Qt's own, found by name; without it the message is still shown, only with
    // no separate spoken form.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setAccessibleName(SpokenForm::plain(text));
}


} // namespace

void QtDialogs::message(QWidget *parent, const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(parent);
    box.setWindowTitle(title.isEmpty() ? Program::name() : title);
    box.setText(text);
    sayInWords(box, text);
    box.setIcon(icon == Icon::Exclamation ? QMessageBox::Warning
                : icon == Icon::Information ? QMessageBox::Information
                                            : QMessageBox::NoIcon);
    // Qt's Russian translation leaves "OK" in Latin letters.
    box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
    box.exec();
}

bool QtDialogs::question(QWidget *parent, const QString &text, const QString &title, bool yesByDefault)
{
    QMessageBox box(parent);
    box.setWindowTitle(title.isEmpty() ? Program::name() : title);
    box.setText(text);
    sayInWords(box, text);
    box.setIcon(QMessageBox::Question);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(yesByDefault ? yes : no);
    // Escape and closing the window count as "Нет", even when yesByDefault puts Enter on "Да".
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

std::optional<QString> QtDialogs::openFileName(QWidget *parent, const FileRequest &request)
{
    return runFileDialog(parent, request, false);
}

std::optional<QString> QtDialogs::saveFileName(QWidget *parent, const FileRequest &request)
{
    return runFileDialog(parent, request, true);
}

std::optional<int> QtDialogs::choose(QWidget *parent, const QString &text, const QString &title,
                                     const QStringList &options, int current)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(text);
    dialog.setComboBoxItems(options);
    dialog.setComboBoxEditable(false);
    // value() gives an empty string for an index out of range, so a current of -1 is allowed.
    dialog.setTextValue(options.value(current));
    dialog.setOkButtonText(QStringLiteral("ОК"));
    dialog.setCancelButtonText(QStringLiteral("Отмена"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The choice is found again by its text, so the options must differ: with "a", "b", "a" the
    // third would come back as 0.
    const int chosen = int(options.indexOf(dialog.textValue()));
    return chosen >= 0 ? std::optional<int>(chosen) : std::nullopt;
}

bool QtDialogs::reviewImport(QWidget *parent, ImportPlan &plan, const QString &file, const Listen &listen)
{
    ImportDialog dialog(plan, file, listen, parent);
    return dialog.exec() == QDialog::Accepted;
}
