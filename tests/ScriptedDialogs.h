#pragma once

#include "Dialogs.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

/// Dialogs that answer from queues and record what was shown. A file dialog
/// with nothing queued is cancelled; a question with nothing queued is a fault.
class ScriptedDialogs final : public Dialogs
{
public:
    struct Shown
    {
        QString kind; // "message", "question", "open", "save", "choose", "review"
        QString text;
        QString title;
        Icon icon = Icon::None;
        FileRequest request;
        bool yesByDefault = false; // a question's answer to Enter
    };

    void message(QWidget *, const QString &text, const QString &title, Icon icon) override
    {
        shown.append({QStringLiteral("message"), text, title, icon, {}});
        if (onShow)
            onShow(shown.last());
    }
    bool question(QWidget *, const QString &text, const QString &title, bool yesByDefault = false) override
    {
        shown.append({QStringLiteral("question"), text, title, Icon::None, {}, yesByDefault});
        if (onShow)
            onShow(shown.last());
        if (answers.isEmpty()) {
            unexpectedQuestion = true;
            return false;
        }
        return answers.takeFirst();
    }
    std::optional<QString> openFileName(QWidget *, const FileRequest &request) override
    {
        return file(QStringLiteral("open"), request);
    }
    std::optional<QString> saveFileName(QWidget *, const FileRequest &request) override
    {
        return file(QStringLiteral("save"), request);
    }
    std::optional<int> choose(QWidget *, const QString &text, const QString &title, const QStringList &options,
                              int) override
    {
        shown.append({QStringLiteral("choose"), text + u'\n' + options.join(u'\n'), title, Icon::None, {}});
        if (onShow)
            onShow(shown.last());
        return choices.isEmpty() ? std::nullopt : choices.takeFirst();
    }
    bool reviewImport(QWidget *, ImportPlan &plan, const QString &file, const Listen &listen) override
    {
        shown.append({QStringLiteral("review"), file, {}, Icon::None, {}});
        if (!review) {
            unexpectedQuestion = true;
            return false;
        }
        return review(plan, listen);
    }

    /// Texts of the message boxes shown, in order.
    QStringList messages() const { return texts(QStringLiteral("message")); }
    /// Texts of the questions asked, in order.
    QStringList questions() const { return texts(QStringLiteral("question")); }
    QStringList texts(const QString &kind) const
    {
        QStringList out;
        for (const Shown &s : shown) {
            if (s.kind == kind)
                out << s.text;
        }
        return out;
    }

    QList<std::optional<QString>> files; // answers of the file dialogs
    QList<bool> answers;                 // answers of the questions
    QList<std::optional<int>> choices;   // answers of the choices
    /// Decides an import's review as the user would; none makes a review a fault.
    std::function<bool(ImportPlan &, const Listen &)> review;
    QList<Shown> shown;
    bool unexpectedQuestion = false;
    /// Runs while a box is "open", as a user acting during it would.
    std::function<void(const Shown &)> onShow;

private:
    std::optional<QString> file(const QString &kind, const FileRequest &request)
    {
        shown.append({kind, {}, {}, Icon::None, request});
        if (onShow)
            onShow(shown.last());
        return files.isEmpty() ? std::nullopt : files.takeFirst();
    }
};
