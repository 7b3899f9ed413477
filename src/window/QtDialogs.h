#pragma once

#include "Dialogs.h"

/// Dialogs shown with Qt's message box, file dialog and input dialog, and the
/// import's own review (ImportDialog).
class QtDialogs final : public Dialogs
{
public:
    void message(QWidget *parent, const QString &text, const QString &title, Icon icon) override;
    bool question(QWidget *parent, const QString &text, const QString &title, bool yesByDefault = false) override;
    std::optional<QString> openFileName(QWidget *parent, const FileRequest &request) override;
    std::optional<QString> saveFileName(QWidget *parent, const FileRequest &request) override;
    std::optional<int> choose(QWidget *parent, const QString &text, const QString &title, const QStringList &options,
                              int current) override;
    bool reviewImport(QWidget *parent, ImportPlan &plan, const QString &file, const Listen &listen) override;
};
