#pragma once

#include "Dialogs.h"

#include <QDialog>

class ImportPlan;
class ImportReportModel;
class QLabel;
class QPushButton;
class QTableView;

/// The dry run of an import, before anything changes: how many entries are
/// new, identical, in conflict and not convertible, and each of them listed
/// with its line and what happens to it. For a conflict the user hears the
/// dictionary's pronunciation (A) and the file's (B) and decides: keep ours,
/// take theirs or keep both; the decisions go into the plan.
class ImportDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportDialog)

public:
    ImportDialog(ImportPlan &plan, const QString &file, Dialogs::Listen listen, QWidget *parent = nullptr);
    ~ImportDialog() override;

private:
    void currentChanged();
    void decide(int choice);
    void decideAll(int choice);
    void hear(bool ours);
    void showOutcome();
    /// Tells a screen reader @p text, in words, wherever the focus is.
    void say(const QString &text);

    ImportPlan &m_plan;
    Dialogs::Listen m_listen;
    ImportReportModel *m_model;
    QLabel *m_summary;
    QLabel *m_outcome;
    QTableView *m_view;
    QPushButton *m_hearOurs;
    QPushButton *m_hearTheirs;
    QList<QPushButton *> m_choices;
    QPushButton *m_import;
};
