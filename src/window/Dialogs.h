#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ImportPlan;
class QWidget;

/// The window's message boxes and file dialogs. The program shows Qt's; the
/// tests give a scripted one that answers from a queue and records each box.
class Dialogs
{
public:
    enum class Icon { None, Exclamation, Information };

    /// What a file dialog opens with.
    struct FileRequest
    {
        /// Qt filter text, such as "Словарь Vocalith (exc_rus.txt)".
        QString filter;
        /// The folder shown when @ref fileName holds no folder of its own.
        QString folder;
        /// The name already filled in; a full path selects its folder too.
        QString fileName;
    };

    virtual ~Dialogs();

    /// A modal box with an OK button.
    virtual void message(QWidget *parent, const QString &text, const QString &title, Icon icon) = 0;
    /// A modal Yes/No question; true for Yes. Enter answers No, the safe
    /// answer, unless @p yesByDefault: where No is the answer that loses work.
    virtual bool question(QWidget *parent, const QString &text, const QString &title, bool yesByDefault = false) = 0;
    /// The file to open, or nothing when the dialog was cancelled. The file
    /// need not exist.
    virtual std::optional<QString> openFileName(QWidget *parent, const FileRequest &request) = 0;
    /// The file to save to, or nothing when cancelled. No question about
    /// replacing a file, no extension added.
    virtual std::optional<QString> saveFileName(QWidget *parent, const FileRequest &request) = 0;
    /// A modal choice of one of @p options, @p current first selected: the
    /// index chosen, or nothing when cancelled.
    virtual std::optional<int> choose(QWidget *parent, const QString &text, const QString &title,
                                      const QStringList &options, int current) = 0;

    /// Speaks a pronunciation in stored form.
    using Listen = std::function<void(const QString &stored)>;
    /// The dry run of an import of @p file: what @p plan would do, each
    /// conflict to be heard with @p listen and decided in @p plan. True when
    /// the user goes on with the import.
    virtual bool reviewImport(QWidget *parent, ImportPlan &plan, const QString &file, const Listen &listen) = 0;
};
