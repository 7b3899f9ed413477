/*
 * Walks the user through words that have several pronunciations, one word at a time, to hear, keep
 * or edit them. Keys pressed in the two lists and the edit box arrive in eventFilter(), which
 * handles some itself and passes others to handleKey(); the buttons call the same actions. A
 * decision or an edit changes m_review first, then hands changed rows to m_apply, and last updates
 * the widgets and reports through say(). m_review.current() is the word shown; once it reaches
 * groupCount() no word is open, and hearing, keeping and editing do nothing.
 */
#include "ConflictReviewDialog.h"

#include "EntryRules.h"
#include "Pronunciation.h"
#include "SpeechEngine.h"
#include "StressMark.h"
#include "TextHelpers.h"

#include <QAbstractListModel>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>

namespace {

// Serves both as the window's accessible description and as the visible label under the lists, so
// the two say the same.
const QString kNote = QStringLiteral("Движок читает только первую строку слова: если оставить все, "
                                     "остальные произношения звучать не будут.");

/// A pronunciation to be heard as it is written, stress marks and all: the
/// engine's own dictionary would read an unmarked word by its first entry.
QString asWritten(const QString &display)
{
    return u'<' + display + u'>';
}

} // namespace

/// The words under review, as the list on the left shows them; made on
/// demand, so that thousands of words open at once.
class ConflictReviewDialog::WordsModel final : public QAbstractListModel
{
public:
    WordsModel(const ConflictReview &review, QObject *parent)
        : QAbstractListModel(parent)
        , m_review(review)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A list has no nested rows, so Qt's question about the children of a valid index is
        // answered with 0.
        return parent.isValid() ? 0 : m_review.groupCount();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The accessible text is the same as the shown one; other roles get an empty QVariant,
        // which leaves the view its defaults.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        return m_review.groupText(index.row());
    }

    // Makes the view ask for the word's text again. Only a change of data is announced, so the
    // number of groups must stay the same while the model is in use.
    void groupChanged(int g) { emit dataChanged(index(g), index(g)); }

private:
    // A reference to the dialog's review and not a copy, so data() gives the state after the
    // latest decision.
    const ConflictReview &m_review;
};

// @p apply and @p undo are called without a check and must be set; @p announce may be empty. The
// widgets and their connections are made first and showGroup() runs after them, because it fills
// the edit box through one of those connections.
ConflictReviewDialog::ConflictReviewDialog(ConflictReview review, SpeechEngine &engine, Apply apply, Undo undo,
                                           std::function<void(const QString &)> announce, QWidget *parent)
    : QDialog(parent)
    , m_review(std::move(review))
    , m_engine(engine)
    , m_apply(std::move(apply))
    , m_undo(std::move(undo))
    , m_announce(std::move(announce))
{
    setObjectName(QStringLiteral("ConflictReview"));
    setWindowTitle(QStringLiteral("Разные произношения одного слова"));
    setAccessibleDescription(kNote);
    setModal(true);

    // The model is given the member m_review: the parameter has been moved from by now.
    m_wordsModel = new WordsModel(m_review, this);
    m_words = new QListView(this);
    m_words->setObjectName(QStringLiteral("ConflictWords"));
    m_words->setModel(m_wordsModel);
    m_words->setUniformItemSizes(true);
    m_words->setAccessibleName(QStringLiteral("Слова с разными произношениями"));
    m_words->setAccessibleDescription(QStringLiteral("Стрелки: выбрать слово; Enter: перейти к его произношениям"));

    m_heading = new QLabel(this);
    m_prons = new QListWidget(this);
    m_prons->setObjectName(QStringLiteral("ConflictProns"));
    m_prons->setAccessibleDescription(
        QStringLiteral("1–9: прослушать произношение; 0: прослушать все по очереди; Enter: оставить выбранное, "
                       "остальные удалить; Ctrl+Enter: оставить все; F2: изменить; Ctrl+Z: отменить последнее решение; "
                       "Page Down, Page Up: следующее и предыдущее слово; Escape: закрыть"));
    m_heading->setBuddy(m_prons);

    auto *editLabel = new QLabel(QStringLiteral("&Новое произношение:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("ConflictEdit"));
    m_edit->setAccessibleName(QStringLiteral("Новое произношение"));
    m_edit->setAccessibleDescription(
        QStringLiteral("Enter: сохранить в выбранную строку; Insert: ударение; F5: прослушать; Escape: вернуться"));
    // QLineEdit cuts text at 32767 characters by default; a long pronunciation must not be
    // shortened just by being shown and stored again.
    m_edit->setMaxLength(std::numeric_limits<int>::max());
    editLabel->setBuddy(m_edit);

    // The keys given here are only told to the user, in the tool tip and the accessible
    // description. What they do is decided in handleKey() and, for Escape, by QDialog, so a
    // changed key must be changed in both places.
    const auto button = [this](const char *name, const QString &text, const QString &keys) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // QDialog makes its push buttons auto-default, and Enter could then click one of them;
        // here Enter belongs to the lists and the edit box.
        b->setAutoDefault(false);
        b->setAccessibleDescription(QStringLiteral("Клавиши: ") + keys);
        b->setToolTip(keys);
        return b;
    };
    m_hearAll = button("ConflictHearAll", QStringLiteral("Прослушать все"), QStringLiteral("0"));
    m_keepOne = button("ConflictKeepOne", QStringLiteral("Оставить выбранное"), QStringLiteral("Enter"));
    m_keepAll = button("ConflictKeepAll", QStringLiteral("Оставить все"), QStringLiteral("Ctrl+Enter"));
    m_editButton = button("ConflictEditOne", QStringLiteral("Изменить"), QStringLiteral("F2"));
    QPushButton *close = button("ConflictClose", QStringLiteral("Закрыть"), QStringLiteral("Escape"));

    auto *note = new QLabel(kNote, this);
    note->setWordWrap(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("ConflictStatus"));
    m_status->setWordWrap(true);

    auto *right = new QVBoxLayout;
    right->addWidget(m_heading);
    right->addWidget(m_prons, 1);
    auto *editRow = new QHBoxLayout;
    editRow->addWidget(editLabel);
    editRow->addWidget(m_edit, 1);
    right->addLayout(editRow);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_hearAll, m_keepOne, m_keepAll, m_editButton, close})
        buttons->addWidget(b);
    right->addLayout(buttons);
    auto *columns = new QHBoxLayout;
    columns->addWidget(m_words, 2);
    columns->addLayout(right, 3);
    auto *all = new QVBoxLayout(this);
    all->addLayout(columns, 1);
    all->addWidget(note);
    all->addWidget(m_status);
    resize(760, 420);

    // Each call puts its second widget right after its first, so the calls have to follow the
    // chain in order; the last one leads back to the words.
    QWidget::setTabOrder(m_prons, m_edit);
    QWidget::setTabOrder(m_edit, m_hearAll);
    QWidget::setTabOrder(m_hearAll, m_keepOne);
    QWidget::setTabOrder(m_keepOne, m_keepAll);
    QWidget::setTabOrder(m_keepAll, m_editButton);
    QWidget::setTabOrder(m_editButton, close);
    QWidget::setTabOrder(close, m_words);

    connect(m_hearAll, &QPushButton::clicked, this, &ConflictReviewDialog::hearAll);
    connect(m_keepOne, &QPushButton::clicked, this, &ConflictReviewDialog::keepSelected);
    connect(m_keepAll, &QPushButton::clicked, this, &ConflictReviewDialog::keepAll);
    connect(m_editButton, &QPushButton::clicked, this, &ConflictReviewDialog::startEdit);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The edit box follows the selected row, which is why startEdit() need not fill it. The row is
    // -1 while showGroup() clears the list, and there is nothing to copy then.
    connect(m_prons, &QListWidget::currentRowChanged, this, [this](int r) {
        const int g = m_review.current();
        if (r >= 0 && g < m_review.groupCount())
            m_edit->setText(UnpackPron(m_review.group(g).rows[std::size_t(r)].pron));
    });
    // Arrow keys and clicks in the word list open the word they land on; the word already open is
    // not loaded again.
    connect(m_words->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() != m_review.current())
            goTo(index.row());
    });
    // finished comes after accept() and reject() alike, so speech stops whichever way the dialog
    // ends.
    connect(this, &QDialog::finished, this, [this] { m_engine.StopAudio(); });
    // Only these three widgets have their keys filtered; the buttons keep Qt's own handling.
    for (QWidget *w : std::initializer_list<QWidget *>{m_prons, m_words, m_edit})
        w->installEventFilter(this);

    showGroup();
    const int n = m_review.groupCount();
    say(countOf(n, QStringLiteral("слово"), QStringLiteral("слова"), QStringLiteral("слов"))
        + QStringLiteral(" с разными произношениями. ") + m_heading->text());
}

ConflictReviewDialog::~ConflictReviewDialog() = default;

QString ConflictReviewDialog::statusText() const
{
    return m_status->text();
}

void ConflictReviewDialog::say(const QString &text)
{
    // The label's text is its accessible name, so a reader follows its changes.
    m_status->setText(text);
    // The callback is optional; the status label is set with or without it.
    if (m_announce)
        m_announce(text);
}

// Rebuilds the right side for the current word and moves the focus to its pronunciations, or to
// the word list when every word has been decided. A caller that wants the focus elsewhere has to
// set it afterwards, as goTo() does.
void ConflictReviewDialog::showGroup()
{
    const int g = m_review.current();
    const int n = m_review.groupCount();
    m_prons->clear();
    const bool open = g < n;
    // The word list is left enabled, so a word can still be chosen when none is open.
    for (QWidget *w : std::initializer_list<QWidget *>{m_prons, m_edit, m_hearAll, m_keepOne, m_keepAll, m_editButton})
        w->setEnabled(open);
    if (!open) {
        m_heading->setText(QStringLiteral("Все слова рассмотрены."));
        m_prons->setAccessibleName(m_heading->text());
        m_edit->clear();
        m_words->setFocus(Qt::OtherFocusReason);
        return;
    }
    const ConflictReview::Group &group = m_review.group(g);
    // Groups count from 0 and the heading from 1: g = 1 with n = 5 reads "слово 2 из 5".
    m_heading->setText(u'«' + group.word + QStringLiteral("»: слово ") + QString::number(g + 1)
                       + QStringLiteral(" из ") + QString::number(n) + u',' + u' '
                       + countOf(qint64(group.rows.size()), QStringLiteral("строка"), QStringLiteral("строки"),
                                 QStringLiteral("строк"))
                       + u'.');
    m_prons->setAccessibleName(QStringLiteral("Произношения слова «") + group.word + u'»');
    for (int r = 0; r < int(group.rows.size()); ++r) {
        // The number shown is the digit key that plays the row: row index 2 is shown as 3 and
        // heard with the key 3.
        QString text = QString::number(r + 1) + QStringLiteral(". ") + m_review.rowText(g, r);
        if (r == 0)
            text += QStringLiteral(" — читает движок");
        m_prons->addItem(text);
    }
    // The list has no current row after clear(), so this counts as a change and fills the edit box
    // with the first pronunciation.
    m_prons->setCurrentRow(0);
    {
        // The word list is brought in line with the review here. With the signals blocked, the
        // move is not taken for a choice by the user.
        const QSignalBlocker quiet(m_words->selectionModel());
        m_words->setCurrentIndex(m_wordsModel->index(g));
    }
    m_prons->setFocus(Qt::OtherFocusReason);
}

int ConflictReviewDialog::selectedRow() const
{
    // currentRow() is -1 when nothing is selected; the first row then stands in for it.
    return std::max(m_prons->currentRow(), 0);
}

void ConflictReviewDialog::hear(int r)
{
    const int g = m_review.current();
    // A digit beyond the last row is ignored: the key 9 gives r = 8, which a word with 3 rows does
    // not have.
    if (g >= m_review.groupCount() || r >= int(m_review.group(g).rows.size()))
        return;
    // Selecting the row also puts its pronunciation in the edit box, if another row was selected
    // before.
    m_prons->setCurrentRow(r);
    // Speak() queues its text, so what is still sounding is dropped first and the new
    // pronunciation is heard at once.
    m_engine.StopAudio();
    m_engine.Speak(asWritten(UnpackPron(m_review.group(g).rows[std::size_t(r)].pron)));
    say(QStringLiteral("Звучит ") + QString::number(r + 1) + QStringLiteral(": ") + m_review.rowText(g, r) + u'.');
}

void ConflictReviewDialog::hearAll()
{
    const int g = m_review.current();
    if (g >= m_review.groupCount())
        return;
    // Stopped once, before the loop: a stop between the rows would drop the pronunciations already
    // queued.
    m_engine.StopAudio();
    for (const ConflictReview::Row &row : m_review.group(g).rows)
        m_engine.Speak(asWritten(UnpackPron(row.pron)));
    say(QStringLiteral("Звучат все произношения по порядку."));
}

void ConflictReviewDialog::keepSelected()
{
    const int g = m_review.current();
    if (g >= m_review.groupCount())
        return;
    const int r = selectedRow();
    // The word and the kept row's text are taken before keepOne() removes rows: with the third of
    // 4 rows kept, index 2 need not exist afterwards.
    const QString word = m_review.group(g).word;
    const QString kept = m_review.rowText(g, r);
    const ConflictReview::Change change = m_review.keepOne(r);
    // The review has only changed its own groups; this hands the same change to the owner of the
    // dictionary's rows.
    m_apply(change, word);
    m_wordsModel->groupChanged(g);
    decided(QStringLiteral("«") + word + QStringLiteral("»: оставлено ") + kept + QStringLiteral(", удалено ")
            + countOf(qint64(change.removed.size()), QStringLiteral("строка"), QStringLiteral("строки"),
                      QStringLiteral("строк"))
            + u'.');
}

void ConflictReviewDialog::keepAll()
{
    const int g = m_review.current();
    if (g >= m_review.groupCount())
        return;
    const QString word = m_review.group(g).word;
    // No row changes, so m_apply is not called; only the decision is recorded.
    m_review.keepAll();
    m_wordsModel->groupChanged(g);
    decided(QStringLiteral("«") + word + QStringLiteral("»: оставлены все произношения."));
}

// Called after a decision has been made in m_review. The heading has to be rebuilt by showGroup()
// before it is read here, so that the message names the word now open. The outcome and the next
// word go out as one message.
void ConflictReviewDialog::decided(const QString &what)
{
    showGroup();
    const int g = m_review.current();
    if (g >= m_review.groupCount())
        say(what + QStringLiteral(" Все слова рассмотрены; Escape закрывает окно."));
    else
        say(what + QStringLiteral(" Следующее: ") + m_heading->text());
}

void ConflictReviewDialog::startEdit()
{
    if (m_review.current() >= m_review.groupCount())
        return;
    m_edit->setFocus(Qt::OtherFocusReason);
    // Puts the cursor at the end without selecting, so that typing adds to the pronunciation and
    // does not replace it.
    m_edit->end(false);
    say(QStringLiteral("Изменение произношения ") + QString::number(selectedRow() + 1)
        + QStringLiteral(": Enter сохраняет, Escape возвращает к списку."));
}

// Packs the typed text into its stored form, checks it and only then changes the review. A
// rejected text leaves the focus in the edit box, where it can be corrected; otherwise the focus
// returns to the list.
void ConflictReviewDialog::storeEdit()
{
    const int g = m_review.current();
    if (g >= m_review.groupCount())
        return;
    const int r = selectedRow();
    const ConflictReview::Group &group = m_review.group(g);
    // Whether the old pronunciation matches case is read from its stored form and passed on to
    // PackPron(), since the edit box has no setting for it.
    const bool matchCase = storedPronMatchesCase(group.rows[std::size_t(r)].pron);
    const QString pron = PackPron(group.word, m_edit->text(), matchCase);
    if (const QString problem = EntryRules::problem(group.word, pron); !problem.isEmpty()) {
        say(QStringLiteral("Не изменено: ") + problem);
        return;
    }
    const ConflictReview::Change change = m_review.edit(r, pron);
    // An empty change is not handed on, so storing an untouched text does not reach m_apply.
    if (change.isEmpty()) {
        say(QStringLiteral("Произношение не изменилось."));
    } else {
        m_apply(change, group.word);
        say(QStringLiteral("Произношение ") + QString::number(r + 1) + QStringLiteral(" изменено: ")
            + m_review.rowText(g, r) + u'.');
    }
    // Only this item is rewritten, which keeps the selection; the text must be put together the
    // same way as in showGroup().
    m_prons->item(r)->setText(QString::number(r + 1) + QStringLiteral(". ") + m_review.rowText(g, r)
                              + (r == 0 ? QStringLiteral(" — читает движок") : QString()));
    m_wordsModel->groupChanged(g);
    m_prons->setFocus(Qt::OtherFocusReason);
}

void ConflictReviewDialog::goTo(int g)
{
    if (g < 0 || g >= m_review.groupCount())
        return;
    // Read before showGroup(), which moves the focus to the pronunciations. Without restoring it,
    // the first arrow key in the word list would throw the user out of that list.
    const bool fromWords = m_words->hasFocus();
    m_review.setCurrent(g);
    showGroup();
    if (fromWords)
        m_words->setFocus(Qt::OtherFocusReason);
    say(m_heading->text());
}

void ConflictReviewDialog::undoLast()
{
    // The review steps back first and tells what else to undo: no value means there was nothing,
    // true means that rows had changed and m_undo() must restore them too, false means that only a
    // decision is taken back.
    const std::optional<bool> changedRows = m_review.undo();
    if (!changedRows) {
        say(QStringLiteral("Отменять нечего."));
        return;
    }
    const QString what = *changedRows ? m_undo() : QStringLiteral("Отменено решение.");
    // current() is read again after the undo, because the undo may have moved to another word.
    m_wordsModel->groupChanged(m_review.current());
    showGroup();
    say(what + QStringLiteral(". ") + m_heading->text());
}

// Handles the keys shared by both lists and returns true when the key was used; on false the
// widget gets it as usual, which is how Escape reaches the dialog.
bool ConflictReviewDialog::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (ctrl && key == Qt::Key_Z) {
        undoLast();
        return true;
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_9 && !ctrl) {
        // Key codes of the digits are consecutive, so the key 1 gives row 0 and the key 9 row 8.
        hear(key - Qt::Key_1);
        return true;
    }
    switch (key) {
    case Qt::Key_0:
        hearAll();
        return true;
    case Qt::Key_F5:
        hear(selectedRow());
        return true;
    // Key_Return is the main key and Key_Enter the one on the keypad.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctrl)
            keepAll();
        else
            keepSelected();
        return true;
    case Qt::Key_F2:
        startEdit();
        return true;
    case Qt::Key_PageDown:
        goTo(m_review.current() + 1);
        return true;
    case Qt::Key_PageUp:
        // After the last decision current() may equal groupCount(): with 5 words, min(5, 5) - 1 =
        // 4 opens the last one. From the first word this gives -1, which goTo() ignores.
        goTo(std::min(m_review.current(), m_review.groupCount()) - 1);
        return true;
    default:
        return false;
    }
}

bool ConflictReviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int key = keyEvent->key();
    // The edit box has its own keys and never reaches handleKey(): digits must be typed there, and
    // Ctrl+Z undoes typing, not a decision.
    if (watched == m_edit) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            storeEdit();
            return true;
        case Qt::Key_Escape:
            m_prons->setFocus(Qt::OtherFocusReason);
            say(QStringLiteral("Изменение отменено."));
            // Used up here, since an Escape passed on would close the whole dialog.
            return true;
        case Qt::Key_Insert:
            insertStressMark(*m_edit);
            return false; // the box's own reaction follows, as in the window
        case Qt::Key_F5:
            m_engine.StopAudio();
            // Speaks the text as typed, before it is stored, so a pronunciation can be tried out
            // first.
            m_engine.Speak(asWritten(m_edit->text()));
            return true;
        default:
            return false;
        }
    }
    // This must come before handleKey(), where Enter keeps one pronunciation and removes the
    // others; in the word list it only moves on to the pronunciations.
    if (watched == m_words && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        m_prons->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return handleKey(key, keyEvent->modifiers());
}
