/*
 * Shows a prepared import plan as a table and lets the user settle its conflicts before anything
 * is applied. The dialog and its model hold references to the same plan: a button writes the
 * choice into the plan, the model reads it back when the view repaints, and the totals are
 * computed from it anew. After each decision the order is plan, model signal, totals,
 * announcement, because each later step reads what the earlier one left. Accepting or rejecting
 * only closes the dialog; the import itself is not done here.
 */
#include "ImportDialog.h"

#include "ConflictGroups.h"
#include "ImportPlan.h"
#include "Pronunciation.h"
#include "SpokenForm.h"
#include "StatusLine.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

/// The plan's entries and its lines not convertible, in the order of their
/// lines: the line, what happens, the word, the dictionary's pronunciation
/// and the file's, as the user edits them; a screen reader is given each in
/// words.
class ImportReportModel final : public QAbstractTableModel
{
public:
    // Keeps a reference to the plan and indices into its two lists, worked out once. The plan must
    // therefore outlive the model, and its lists must not grow, shrink or be reordered while the
    // model is in use; changing a choice is fine.
    explicit ImportReportModel(const ImportPlan &plan, QObject *parent)
        : QAbstractTableModel(parent)
        , m_plan(plan)
    {
        for (std::size_t i = 0; i < plan.rows().size(); ++i)
            m_order.push_back({plan.line(i), int(i), -1});
        for (std::size_t i = 0; i < plan.notConvertible().size(); ++i)
            m_order.push_back({plan.notConvertible()[i].line, -1, int(i)});
        std::stable_sort(m_order.begin(), m_order.end(), [](const Item &a, const Item &b) { return a.line < b.line; });
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_order.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 5; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char16_t *const titles[] = {u"Строка", u"Что будет", u"Слово", u"В словаре (A)", u"В файле (B)"};
        // The section is used as an index unchecked, so the titles must match columnCount(): five
        // of them, for sections 0 to 4.
        return QString::fromUtf16(titles[section]);
    }

    // Serves three roles from the same cells: display and tooltip get the same text, so a cell cut
    // off by its column can be read in full, and the accessible role gets the spoken form.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const bool spoken = role == Qt::AccessibleTextRole;
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole && !spoken))
            return {};
        const Item &item = m_order[std::size_t(index.row())];
        if (index.column() == 0)
            return QString::number(item.line);
        if (item.note >= 0) {
            const Exchange::Note &note = m_plan.notConvertible()[std::size_t(item.note)];
            // A note has no word and no pronunciations, so its reason takes the outcome column,
            // and the cells after it stay empty.
            if (index.column() != 1)
                return {};
            const QString text = QStringLiteral("не переносится: ") + note.reason;
            return spoken ? SpokenForm::plain(text) : text;
        }
        const ImportPlan::Row &row = m_plan.rows()[std::size_t(item.row)];
        // Both branches start from the stored pronunciation, so what is seen and what is spoken
        // cannot come from different values.
        const auto pron = [&](const QString &stored) { return spoken ? SpokenForm::pron(stored) : shown(stored); };
        switch (index.column()) {
        case 1: return spoken ? SpokenForm::plain(outcome(row)) : outcome(row);
        case 2: return m_plan.theirs(std::size_t(item.row)).word;
        // A new entry has no counterpart in the dictionary, so ours() is not asked for one and the
        // cell stays empty.
        case 3: return row.kind == ImportPlan::Kind::New ? QString() : pron(m_plan.ours(std::size_t(item.row)).pron);
        case 4: return pron(m_plan.theirs(std::size_t(item.row)).pron);
        }
        return {};
    }

    /// What happens to the row shown at @p viewRow, in words.
    QString spokenOutcome(int viewRow) const { return data(index(viewRow, 1), Qt::AccessibleTextRole).toString(); }

    /// The plan's row shown at @p viewRow, or -1 for a line not convertible.
    int planRow(int viewRow) const
    {
        // Also turns away -1, the row of an invalid index, so callers can pass the view's current
        // row without checking that there is one.
        return viewRow >= 0 && viewRow < rowCount() ? m_order[std::size_t(viewRow)].row : -1;
    }

    // The outcome in column 1 is the one cell that depends on the choice, so the signal covers
    // nothing else.
    void changed(int viewRow) { emit dataChanged(index(viewRow, 1), index(viewRow, 1)); }
    // Expects at least one row. Its caller, decideAll(), is reached from buttons that are enabled
    // only when the plan counts a conflict.
    void changedAll() { emit dataChanged(index(0, 1), index(rowCount() - 1, 1)); }

private:
    // Ties a view row to its source. Exactly one of row and note is -1, and data() and planRow()
    // tell entries from notes by that.
    struct Item
    {
        qsizetype line;
        int row;  ///< in the plan's rows, or -1
        int note; ///< in its lines not convertible, or -1
    };

    /// As the user edits it, with its case rule: an entry read may differ
    /// from the dictionary's in that alone.
    static QString shown(const QString &stored)
    {
        return UnpackPron(stored) + QStringLiteral(", ") + ConflictGroups::caseRule(stored);
    }

    // The kind decides first, and the choice is looked at only for a conflict, so a choice carried
    // by a new or identical row has no effect on the text.
    static QString outcome(const ImportPlan::Row &row)
    {
        switch (row.kind) {
        case ImportPlan::Kind::New: return QStringLiteral("новое: будет добавлено");
        case ImportPlan::Kind::Identical: return QStringLiteral("совпадает: уже есть");
        case ImportPlan::Kind::Conflict: break;
        }
        switch (row.choice) {
        case ImportPlan::Choice::KeepOurs: return QStringLiteral("другое произношение: оставить своё");
        case ImportPlan::Choice::TakeTheirs: return QStringLiteral("другое произношение: взять из файла");
        case ImportPlan::Choice::KeepBoth: return QStringLiteral("другое произношение: оставить оба");
        }
        return {};
    }

    const ImportPlan &m_plan;
    std::vector<Item> m_order;
};

// The plan is edited in place and must outlive the dialog. The order of the set-up matters towards
// the end: the model is set before its selection is connected, and the first row is selected after
// that.
ImportDialog::ImportDialog(ImportPlan &plan, const QString &file, Dialogs::Listen listen, QWidget *parent)
    : QDialog(parent)
    , m_plan(plan)
    , m_listen(std::move(listen))
    , m_model(new ImportReportModel(plan, this))
{
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(QStringLiteral("Импорт из «%1»").arg(QFileInfo(file).fileName()));
    auto *layout = new QVBoxLayout(this);

    // Describes the file as it was read and is not updated afterwards; the effect of the decisions
    // appears in m_outcome instead.
    m_summary = new QLabel(QStringLiteral("Проверка перед импортом, словарь пока не изменён. В файле: ") + plan.summary()
                               + u'.',
                           this);
    m_summary->setObjectName(QStringLiteral("ImportSummary"));
    m_summary->setWordWrap(true);
    // Read out in words with the dialog's title when it opens, as its labels are.
    m_summary->setAccessibleName(SpokenForm::plain(m_summary->text()));
    layout->addWidget(m_summary);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("ImportRows"));
    m_view->setModel(m_model);
    m_view->setAccessibleName(QStringLiteral("Записи файла"));
    m_view->setAccessibleDescription(QStringLiteral("Строка файла, что с ней будет, слово и оба произношения"));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets Tab leave the table for the buttons instead of stepping from cell to cell.
    m_view->setTabKeyNavigation(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setWordWrap(false);
    layout->addWidget(m_view, 1);

    // What is heard and decided for the row selected.
    auto *row = new QHBoxLayout;
    m_hearOurs = new QPushButton(QStringLiteral("Слушать &A: в словаре"), this);
    m_hearTheirs = new QPushButton(QStringLiteral("Слушать &B: из файла"), this);
    // The caption holds an "&" that marks the Alt key, so the name for a screen reader is given
    // separately without it.
    m_hearOurs->setAccessibleName(QStringLiteral("Слушать A, в словаре"));
    m_hearTheirs->setAccessibleName(QStringLiteral("Слушать B, из файла"));
    row->addWidget(m_hearOurs);
    row->addWidget(m_hearTheirs);
    const QStringList choices{QStringLiteral("&1 Оставить своё"), QStringLiteral("&2 Взять из файла"),
                              QStringLiteral("&3 Оставить оба")};
    // The position of a caption becomes the choice: decide() casts c to ImportPlan::Choice, so the
    // captions must stay in the order of that enum's values. Alt+2, for example, clicks the button
    // with c = 1, which is named Choice2.
    for (int c = 0; c < choices.size(); ++c) {
        auto *b = new QPushButton(choices[c], this);
        b->setObjectName(QStringLiteral("Choice%1").arg(c + 1));
        connect(b, &QPushButton::clicked, this, [this, c] { decide(c); });
        row->addWidget(b);
        m_choices << b;
    }
    layout->addLayout(row);

    auto *all = new QHBoxLayout;
    for (const auto &[caption, choice] : {std::pair{QStringLiteral("Во всех разных: своё"), ImportPlan::Choice::KeepOurs},
                                         std::pair{QStringLiteral("Во всех разных: из файла"), ImportPlan::Choice::TakeTheirs}}) {
        auto *b = new QPushButton(caption, this);
        b->setAccessibleName(SpokenForm::plain(caption));
        b->setEnabled(plan.count(ImportPlan::Kind::Conflict) > 0);
        // The choice is captured through an initialiser because it is a structured binding, which
        // a lambda could not capture by plain name before C++20.
        connect(b, &QPushButton::clicked, this, [this, choice = choice] { decideAll(int(choice)); });
        all->addWidget(b);
    }
    all->addStretch(1);
    layout->addLayout(all);

    m_outcome = new QLabel(this);
    m_outcome->setObjectName(QStringLiteral("ImportOutcome"));
    layout->addWidget(m_outcome);

    auto *buttons = new QDialogButtonBox(this);
    m_import = buttons->addButton(QStringLiteral("Импортировать"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // Nothing has to be collected on accepting: each decision went into the plan when it was made,
    // and the caller learns from the dialog's result whether to go on.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    m_hearOurs->setObjectName(QStringLiteral("HearOurs"));
    m_hearTheirs->setObjectName(QStringLiteral("HearTheirs"));
    connect(m_hearOurs, &QPushButton::clicked, this, [this] { hear(true); });
    connect(m_hearTheirs, &QPushButton::clicked, this, [this] { hear(false); });
    // Must come after setModel(), which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ImportDialog::currentChanged);

    resize(840, 440);
    m_view->setColumnWidth(0, 60);
    m_view->setColumnWidth(1, 290);
    m_view->setColumnWidth(2, 100);
    m_view->setColumnWidth(3, 180);
    // The first conflict, or the first row, is where the user starts.
    int first = 0;
    // Walks the view's rows and not the plan's, since the row to select is a position in the
    // sorted table. If there is no conflict, first stays 0.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const int p = m_model->planRow(r);
        if (p >= 0 && plan.rows()[std::size_t(p)].kind == ImportPlan::Kind::Conflict) {
            first = r;
            break;
        }
    }
    if (m_model->rowCount() > 0)
        m_view->setCurrentIndex(m_model->index(first, 0));
    m_view->setFocus(Qt::OtherFocusReason);
    // Called directly as well, because with an empty table no row becomes current, no signal
    // comes, and the buttons would stay enabled.
    currentChanged();
    showOutcome();
}

ImportDialog::~ImportDialog() = default;

// Reads the current row from the view, so it works both as a slot and as a plain call. A note or
// no row disables everything, a new entry allows only B, an identical one allows A and B, and a
// conflict adds the choices.
void ImportDialog::currentChanged()
{
    const int p = m_model->planRow(m_view->currentIndex().row());
    const bool entry = p >= 0;
    const bool conflict = entry && m_plan.rows()[std::size_t(p)].kind == ImportPlan::Kind::Conflict;
    m_hearOurs->setEnabled(entry && m_plan.rows()[std::size_t(p)].kind != ImportPlan::Kind::New);
    m_hearTheirs->setEnabled(entry);
    for (QPushButton *b : std::as_const(m_choices))
        b->setEnabled(conflict);
}

void ImportDialog::decide(int choice)
{
    const int viewRow = m_view->currentIndex().row();
    const int p = m_model->planRow(viewRow);
    if (p < 0)
        return;
    m_plan.choose(std::size_t(p), ImportPlan::Choice(choice));
    m_model->changed(viewRow);
    // Comes before say(), which reads the totals from the accessible name that showOutcome() sets.
    showOutcome();
    say(m_plan.theirs(std::size_t(p)).word + QStringLiteral(", ") + m_model->spokenOutcome(viewRow) + QStringLiteral(". ")
        + m_outcome->accessibleName());
}

void ImportDialog::decideAll(int choice)
{
    m_plan.chooseAll(ImportPlan::Choice(choice));
    m_model->changedAll();
    showOutcome();
    // Tells only two choices apart, which is enough for the two buttons built in the constructor;
    // a third button for all conflicts would need its own sentence here.
    say(SpokenForm::plain(ImportPlan::Choice(choice) == ImportPlan::Choice::TakeTheirs
                              ? QStringLiteral("Во всех с другим произношением: взять из файла.")
                              : QStringLiteral("Во всех с другим произношением: оставить своё."))
        + u' ' + m_outcome->accessibleName());
}

void ImportDialog::say(const QString &text)
{
    // A decision changes no focus, so a screen reader is told of it; once the
    // handler's own events are out, as the status line tells its own. It is
    // told from the window under the dialog: a notification that shows in the
    // dialog itself makes Orca read the whole dialog out again.
    auto *announcement = new StatusAnnouncement(parentWidget() ? parentWidget() : this, text);
    // The announcement is also the timer's context, so if it is destroyed before the event loop
    // gets here, the call is dropped.
    QTimer::singleShot(0, announcement, &StatusAnnouncement::tell);
}

void ImportDialog::hear(bool ours)
{
    const int p = m_model->planRow(m_view->currentIndex().row());
    // Without a listener the buttons do nothing. A new entry, which has no pronunciation of ours,
    // is kept from asking for A by currentChanged(), which disables that button.
    if (p < 0 || !m_listen)
        return;
    m_listen(ours ? m_plan.ours(std::size_t(p)).pron : m_plan.theirs(std::size_t(p)).pron);
}

void ImportDialog::showOutcome()
{
    const ImportPlan::Changes changes = m_plan.changes();
    m_outcome->setText(QStringLiteral("Будет добавлено записей: %1, изменено: %2.")
                           .arg(changes.added.size())
                           .arg(changes.stores.size()));
    m_outcome->setAccessibleName(SpokenForm::plain(m_outcome->text()));
    // Follows the decisions both ways: the button goes off when the choices leave nothing to add
    // or change, and comes back when one of them does.
    m_import->setEnabled(!changes.empty());
}
