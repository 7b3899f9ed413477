/*
 * Reads the text of its box aloud sentence by sentence and highlights the word being heard. A
 * command takes a copy of the text, sends sentences to the engine and queues them; the engine's
 * marks come back through a relay to the window's thread, wait until their sound is heard, then
 * move the highlight and send the next sentence. Positions from marks are offsets into that copy,
 * so the box is read-only while a reading is on or paused. Stopping empties the queues but
 * remembers the word heard last, from which the next reading goes on if the caret has not moved.
 */
#include "ReadingWindow.h"

#include "Dialogs.h"
#include "InputFile.h"
#include "Program.h"
#include "ReadingText.h"
#include "ReadingTextEdit.h"
#include "SourceMap.h"
#include "SpokenForm.h"
#include "StatusLine.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <mutex>

namespace {

// How often the highlight looks at the sound heard: well under a word.
constexpr int kFollowMs = 10;

} // namespace

// Shared by the window and the engine's mark handler, so it outlives whichever goes first. The
// mutex guards the pointer, which is null once the window is being destroyed.
struct ReadingWindow::Relay
{
    std::mutex mutex;
    ReadingWindow *window = nullptr;
};

ReadingWindow::ReadingWindow(SpeechEngine &engine, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_engine(engine)
    , m_dialogs(dialogs)
    , m_relay(std::make_shared<Relay>())
{
    setObjectName(QStringLiteral("ReadingWindow"));
    setWindowTitle(QStringLiteral("Чтение текста"));
    resize(560, 420);

    m_text = new ReadingTextEdit(this);
    m_text->setObjectName(QStringLiteral("ReadingText"));
    m_text->setAccessibleName(QStringLiteral("Текст для чтения"));
    // What a screen reader says as it is: no signs it would name.
    m_text->setAccessibleDescription(
        QStringLiteral("Вставьте текст или откройте файл, клавиша Ctrl+O. Читать с курсора, клавиша F5."));
    m_text->setTabChangesFocus(true);

    // The buttons and their keys; each says its keys to a screen reader.
    struct Command
    {
        const char *name;
        const char *caption;
        const char *tip;
        QKeySequence keys;
        void (ReadingWindow::*handler)();
    };
    // Each row makes a button and a shortcut with the same handler, so a click and a key do the
    // same. The captions and tips are UTF-8 and need fromUtf8(); the object names are plain Latin.
    const Command commands[] = {
        {"ReadOpen", "Открыть…", "Открыть текстовый файл", QKeySequence(Qt::CTRL | Qt::Key_O), &ReadingWindow::openText},
        {"ReadStart", "Читать", "Читать с курсора через словарь", QKeySequence(Qt::Key_F5), &ReadingWindow::read},
        {"ReadPause", "Пауза", "Пауза или продолжение чтения", QKeySequence(Qt::Key_F6), &ReadingWindow::pauseOrResume},
        {"ReadStop", "Стоп", "Остановить чтение", QKeySequence(Qt::Key_Escape), &ReadingWindow::stop},
        {"ReadPrevious", "Назад", "Читать с предыдущего предложения", QKeySequence(Qt::ALT | Qt::Key_Up),
         &ReadingWindow::previousSentence},
        {"ReadNext", "Вперёд", "Читать со следующего предложения", QKeySequence(Qt::ALT | Qt::Key_Down),
         &ReadingWindow::nextSentence},
        {"ReadWrong", "Неверно", "Это слово читается неверно, исправить его в словаре", QKeySequence(Qt::Key_F4),
         &ReadingWindow::markWrong},
        {"ReadAgain", "Ещё раз", "Прочитать предложение ещё раз со словарём, как он есть сейчас",
         QKeySequence(Qt::SHIFT | Qt::Key_F4), &ReadingWindow::rereadSentence},
    };
    auto *buttons = new QHBoxLayout;
    QWidget *previous = m_text;
    for (const Command &c : commands) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(c.name));
        b->setText(QString::fromUtf8(c.caption));
        const QString keys = c.keys.toString(QKeySequence::NativeText);
        b->setToolTip(QString::fromUtf8(c.tip) + QStringLiteral(" (") + keys + u')');
        b->setAccessibleName(QString::fromUtf8(c.caption).remove(u'…'));
        b->setAccessibleDescription(QString::fromUtf8(c.tip) + QStringLiteral(". Клавиша ") + keys + u'.');
        // Reached by Tab but not focused by a click, so a click on a button leaves the focus in
        // the text.
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QToolButton::clicked, this, c.handler);
        auto *shortcut = new QShortcut(c.keys, this);
        connect(shortcut, &QShortcut::activated, this, c.handler);
        buttons->addWidget(b);
        QWidget::setTabOrder(previous, b);
        previous = b;
        if (c.handler == &ReadingWindow::read)
            m_readButton = b;
        else if (c.handler == &ReadingWindow::pauseOrResume)
            m_pauseButton = b;
    }
    buttons->addStretch();

    // A status line as the main window's: each state and action is
    // announced to a screen reader, the words read never are.
    auto *statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    statusBar->setFocusPolicy(Qt::NoFocus);
    m_status = new StatusLine(statusBar);
    m_status->setObjectName(QStringLiteral("ReadingStatus"));
    statusBar->addWidget(m_status, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_text, 1);
    layout->addWidget(statusBar);

    // An edited text goes on from the caret.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { m_resumeAt = -1; });
    // Opened, but too big to be decoded in the memory there is.
    connect(m_text, &ReadingTextEdit::putFailed, this, [this](const QString &why) {
        cannotOpen(why);
        setStatus(QStringLiteral("Текст не открыт."));
    });
    m_follow.setInterval(kFollowMs);
    connect(&m_follow, &QTimer::timeout, this, &ReadingWindow::follow);

    // Marks come on the engine's thread; they are taken on this one, and
    // never after the window is gone.
    m_relay->window = this;
    // The handler holds the relay and not the window. The lock is kept while the call is posted,
    // so the destructor cannot clear the pointer in between; a call already queued is dropped by
    // Qt together with the window it was meant for.
    m_engine.setMarkHandler([relay = m_relay](const SpeechEngine::Mark &mark) {
        const std::lock_guard lock(relay->mutex);
        if (relay->window)
            QMetaObject::invokeMethod(relay->window, [w = relay->window, mark] { w->takeMark(mark); },
                                      Qt::QueuedConnection);
    });
    setStatus(QStringLiteral("Вставьте текст или откройте файл; F5 — читать."));
}

// The relay is cleared first, so that a mark arriving meanwhile finds no window. The sound is
// stopped only if a reading is on or paused, because an idle window has none of its own to stop.
ReadingWindow::~ReadingWindow()
{
    {
        const std::lock_guard lock(m_relay->mutex);
        m_relay->window = nullptr;
    }
    m_engine.setMarkHandler({});
    if (m_state != State::Idle)
        m_engine.StopAudio();
}

void ReadingWindow::closeEvent(QCloseEvent *event)
{
    stop();
    QWidget::closeEvent(event);
}

// Const, yet it may change the box: it waits for a text still being decoded and puts in what is
// left. That also fires textChanged, which drops the remembered place.
QString ReadingWindow::text() const
{
    // Whatever reads the text reads all of it.
    m_text->putRest();
    return m_text->toPlainText();
}

QString ReadingWindow::statusText() const
{
    return m_status->text();
}

void ReadingWindow::setStatus(const QString &text)
{
    m_status->say(text, SpokenForm::plain(text));
}

// Keeps the read-only flag, the pause button's caption and the follow timer in step with the
// state, so a change of state has to go through here.
void ReadingWindow::setState(State state)
{
    m_state = state;
    // The places the engine tells hold only while the text stays as it is.
    m_text->setReadOnly(state != State::Idle);
    m_pauseButton->setText(state == State::Paused ? QStringLiteral("Продолжить") : QStringLiteral("Пауза"));
    m_pauseButton->setAccessibleName(m_pauseButton->text());
    if (state == State::Reading)
        m_follow.start();
    else
        m_follow.stop();
}

// ---------------------------------------------------------------------------
// Commands

void ReadingWindow::read()
{
    if (m_state == State::Paused) {
        pauseOrResume();
        return;
    }
    // Comes before startPosition(), because stopping a running reading records the word heard
    // last: F5 during a reading starts again from that word.
    halt();
    // The keys are told with the first reading; after that the state alone,
    // which the screen reader says over the voice.
    startAt(startPosition(), false,
            m_keysTold ? QStringLiteral("Чтение.")
                       : QStringLiteral("Чтение. Esc — стоп, F6 — пауза, F4 — слово читается неверно."));
    // Counts as told only if a reading really began; with an empty box startAt() ends in Idle and
    // the keys are told next time.
    m_keysTold = m_keysTold || m_state == State::Reading;
}

void ReadingWindow::stop()
{
    if (m_state == State::Idle)
        return;
    // Must come before setState(), since letGo() records the place only while the state is still
    // Reading.
    halt();
    setState(State::Idle);
    setStatus(QStringLiteral("Чтение остановлено."));
}

void ReadingWindow::pauseOrResume()
{
    if (m_state == State::Reading) {
        // A pause is a stop that remembers its place: the engine's sound is dropped, and resuming
        // sends the text anew from the word heard last, or from the caret if it was moved.
        halt();
        setState(State::Paused);
        setStatus(QStringLiteral("Пауза. F6 — продолжить."));
    } else if (m_state == State::Paused) {
        startAt(startPosition(), false, QStringLiteral("Чтение продолжено."));
    } else {
        read();
    }
}

void ReadingWindow::previousSentence()
{
    const Sentences::Span here = currentSentence();
    halt();
    startAt(Sentences::previous(text(), here).begin, false, QStringLiteral("Предыдущее предложение."));
}

void ReadingWindow::nextSentence()
{
    const Sentences::Span here = currentSentence();
    halt();
    const Sentences::Span next = Sentences::next(text(), here);
    if (next.isEmpty()) {
        // The reading was already halted above, so the state has to follow, or the box would stay
        // read-only with nothing being read.
        setState(State::Idle);
        setStatus(QStringLiteral("Это последнее предложение."));
        return;
    }
    startAt(next.begin, false, QStringLiteral("Следующее предложение."));
}

void ReadingWindow::markWrong()
{
    // Taken before the state is reset below; a paused reading counts too, so its last word is the
    // one marked.
    const bool reading = m_state != State::Idle;
    halt();
    setState(State::Idle);
    const QString all = text();
    // The word heard last; without a reading, the word at the caret.
    std::pair<qsizetype, qsizetype> word{m_heardBegin, m_heardEnd};
    if (!reading || word.first < 0) {
        // Tries the character after the caret, then the one before it. With the caret at 3 in "cat
        // sat" it asks for 3 to 4, the space, and then for 2 to 3, so a caret just behind a word
        // still finds it.
        const qsizetype caret = std::min(startPosition(), all.size());
        word = wholeWords(all, caret, std::min(caret + 1, all.size()));
        if (word.first == word.second)
            word = wholeWords(all, std::max<qsizetype>(caret - 1, 0), caret);
    }
    if (word.first >= word.second) {
        setStatus(QStringLiteral("Нет слова: поставьте курсор на слово или нажмите F4 во время чтения."));
        return;
    }
    m_wrongAt = word.first;
    const QString wrong = all.mid(word.first, word.second - word.first);
    if (reading) {
        // Shown, not announced: the main window says where the word went.
        const QString stopped = QStringLiteral("Остановлено на слове «%1»; F5 — читать дальше.").arg(wrong);
        m_status->put(stopped, SpokenForm::plain(stopped));
    }
    emit wordIsWrong(wrong);
}

void ReadingWindow::rereadSentence()
{
    if (m_wrongAt < 0) {
        setStatus(QStringLiteral("Сначала нажмите F4 на слове, которое читается неверно."));
        return;
    }
    halt();
    // The text may have been edited since F4, so the place is held within it: 500 in a text now
    // 120 long becomes 120.
    startAt(Sentences::at(text(), std::min(m_wrongAt, text().size())).begin, true,
            QStringLiteral("Чтение предложения со словарём, как он есть сейчас."));
}

void ReadingWindow::openText()
{
    // The reading ends even if the file dialog is then cancelled.
    stop();
    const auto chosen = m_dialogs.openFileName(
        this, {QStringLiteral("Текст (*.txt);;Все файлы (*)"), QDir::homePath(), m_fileName});
    if (!chosen)
        return;
    // Remembered before the file is read, so the next dialog starts from this name even if the
    // load fails.
    m_fileName = *chosen;
    const Result<QByteArray> bytes = ReadingText::read(*chosen);
    if (!bytes) {
        cannotOpen(bytes.problem().text());
        return;
    }
    // Stays Windows-1251 unless the user agrees to UTF-8. Refusing UTF-8 still opens the file,
    // while refusing a binary one gives up and keeps the box's text.
    DictionaryFile::Encoding encoding = DictionaryFile::Encoding::Cp1251;
    switch (ReadingText::classify(*bytes)) {
    case ReadingText::Content::Binary:
        if (!m_dialogs.question(this,
                                QStringLiteral("Файл «%1» содержит нулевые байты: похоже, это не текстовый файл.\n"
                                               "Открыть его всё равно?")
                                    .arg(*chosen),
                                Program::name()))
            return;
        break;
    case ReadingText::Content::Utf8:
        if (m_dialogs.question(this,
                               QStringLiteral("Файл «%1» записан в кодировке UTF-8, а не Windows-1251.\n"
                                              "Прочитать его как UTF-8?")
                                   .arg(*chosen),
                               Program::name()))
            encoding = DictionaryFile::Encoding::Utf8;
        break;
    case ReadingText::Content::Text:
        break;
    }
    // The bytes are captured by value because the decoding runs on the pool after this method has
    // returned.
    m_text->putText([bytes = *bytes, encoding] { return ReadingText::decode(bytes, encoding); });
    // Offsets into the former text mean nothing in the new one; with both heard offsets at -1,
    // showHeard() removes the highlight.
    m_wrongAt = -1;
    m_heardBegin = m_heardEnd = -1;
    showHeard();
    setStatus(QStringLiteral("Открыт «%1». F5 — читать.").arg(QFileInfo(*chosen).fileName()));
}

void ReadingWindow::cannotOpen(const QString &why)
{
    // The full stop is added here, so the reason must come without one.
    m_dialogs.message(this, QStringLiteral("Не удалось открыть текст.\n") + why + u'.',
                      QStringLiteral("Ошибка чтения файла."), Dialogs::Icon::Exclamation);
}

// ---------------------------------------------------------------------------
// The reading

Sentences::Span ReadingWindow::currentSentence() const
{
    // While reading or paused the heard offsets belong to m_reading, the copy the engine was
    // given.
    const QString &all = m_state == State::Idle ? text() : m_reading;
    return Sentences::at(all, m_heardBegin >= 0 ? m_heardBegin : startPosition());
}

qsizetype ReadingWindow::startPosition() const
{
    const qsizetype caret = m_text->textCursor().position();
    // Stopped at word 120 with the caret at 0, the next reading starts at 120 while the caret is
    // still at 0; moved to 40, it starts at 40.
    return m_resumeAt >= 0 && caret == m_caretAtStop ? m_resumeAt : caret;
}

void ReadingWindow::startAt(qsizetype pos, bool oneSentence, const QString &status)
{
    m_reading = text();
    m_resumeAt = -1;
    // The clamp keeps at() below within the text. In "one two" a position of 5 steps back to 4,
    // the "t"; a position at the very end stays there.
    pos = std::clamp<qsizetype>(pos, 0, m_reading.size());
    // From the beginning of the word the caret is in.
    while (pos > 0 && pos < m_reading.size() && !m_reading.at(pos - 1).isSpace() && !m_reading.at(pos).isSpace())
        --pos;
    const Sentences::Span first = Sentences::at(m_reading, pos);
    if (first.isEmpty()) {
        setState(State::Idle);
        setStatus(m_reading.trimmed().isEmpty() ? QStringLiteral("Нет текста для чтения.")
                                                : QStringLiteral("Текст прочитан до конца."));
        return;
    }
    m_oneSentence = oneSentence;
    // With the caret at 30 in a sentence from 20 to 60, reading starts at 30, but a single
    // sentence is read whole, from 20.
    m_nextFrom = oneSentence ? first.begin : std::max(pos, first.begin);
    // Cleared so that a stop before the first mark does not record a place from the former
    // reading.
    m_heardBegin = m_heardEnd = -1;
    showHeard();
    setState(State::Reading);
    setStatus(status);
    // One sentence ahead of the one heard, so the voice runs on without a gap.
    sendNext();
    // Does nothing for a single sentence, as the first call has already set m_nextFrom to -1.
    sendNext();
}

void ReadingWindow::sendNext()
{
    if (m_nextFrom < 0)
        return;
    Sentences::Span span = Sentences::at(m_reading, m_nextFrom);
    if (span.isEmpty()) {
        m_nextFrom = -1;
        return;
    }
    // The first sentence may begin at the caret, inside it.
    span.begin = std::max(span.begin, m_nextFrom);
    const quint64 utterance = m_engine.speakWatched(m_reading.mid(span.begin, span.size()));
    // Stored with the cut beginning, because the marks count from the first character sent.
    m_sent.push_back({utterance, span});
    m_nextFrom = m_oneSentence ? -1 : span.end;
    // -1 means nothing is left to send; a tail without a sentence is noticed here. Together with
    // an empty m_sent it tells follow() that the reading is over.
    if (m_nextFrom >= 0 && Sentences::at(m_reading, m_nextFrom).isEmpty())
        m_nextFrom = -1;
}

void ReadingWindow::takeMark(const SpeechEngine::Mark &mark)
{
    // Stopped from elsewhere (Escape or a listen in the main window): the
    // reading is over. A stop of this window's own came before what it sent since.
    if (mark.cutOff) {
        // Relies on utterance numbers that grow. If this window stopped 7 and then sent 8 and 9, a
        // cut-off of 7 is ignored, while one of 8 or 9 ends the reading.
        if (m_state == State::Reading && !m_sent.empty() && m_sent.front().utterance <= mark.utterance) {
            // Not halt(): the sound is already cut off, and StopAudio() here could silence what
            // has begun since.
            letGo();
            setState(State::Idle);
            setStatus(QStringLiteral("Чтение остановлено."));
        }
        return;
    }
    // Marks of what a stop cut off, or of an earlier reading, are late.
    if (m_state != State::Reading
        || std::none_of(m_sent.begin(), m_sent.end(), [&](const Sent &s) { return s.utterance == mark.utterance; }))
        return;
    m_marks.push_back(mark);
    follow();
}

void ReadingWindow::follow()
{
    const qint64 heard = m_engine.heardSample();
    bool moved = false;
    // Takes marks in order up to the sound heard: with marks at samples 1000 and 5000 and 3000
    // heard, the first is taken and the second waits. A negative heard takes them all at once.
    while (!m_marks.empty() && (heard < 0 || m_marks.front().sample <= heard)) {
        const SpeechEngine::Mark mark = m_marks.front();
        m_marks.pop_front();
        // Sentences ahead of the mark's own are over, even if their end mark did not come.
        while (!m_sent.empty() && m_sent.front().utterance != mark.utterance)
            m_sent.pop_front();
        if (m_sent.empty())
            continue;
        if (mark.isEnd()) {
            // A sentence heard to its end: the one after the next is made
            // while the next is heard, so the sound runs on and no more than
            // a sentence waits ahead of the listener.
            m_sent.pop_front();
            sendNext();
            if (m_sent.empty() && m_nextFrom < 0) {
                finish(m_oneSentence ? QStringLiteral("Предложение прочитано. F5 — читать дальше.")
                                     : QStringLiteral("Чтение закончено."));
                return;
            }
            continue;
        }
        // From offsets in the utterance to offsets in the text: a sentence sent from 200 with a
        // mark of 6 to 11 gives 206 to 211.
        m_heardBegin = m_sent.front().span.begin + mark.begin;
        m_heardEnd = m_sent.front().span.begin + mark.end;
        moved = true;
    }
    // Drawn once after the loop, so when several words have passed since the last look only the
    // latest is highlighted.
    if (moved)
        showHeard();
}

// Records no place to go on from, unlike letGo(): m_resumeAt is still -1 from startAt(), so the
// next reading starts at the caret.
void ReadingWindow::finish(const QString &status)
{
    m_sent.clear();
    m_marks.clear();
    m_nextFrom = -1;
    setState(State::Idle);
    setStatus(status);
}

// Leaves m_state as it is, so the caller must set the next one. The engine is stopped only while
// Reading, since in a pause or when idle any sound is not this window's.
void ReadingWindow::halt()
{
    if (m_state == State::Reading)
        m_engine.StopAudio();
    letGo();
}

void ReadingWindow::letGo()
{
    const State was = m_state;
    m_sent.clear();
    m_marks.clear();
    m_nextFrom = -1;
    m_follow.stop();
    // The next F5 goes on from the word heard last; the caret stays.
    if (was == State::Reading && m_heardBegin >= 0) {
        m_resumeAt = m_heardBegin;
        m_caretAtStop = m_text->textCursor().position();
    }
}

void ReadingWindow::showHeard()
{
    QList<QTextEdit::ExtraSelection> marks;
    if (m_heardBegin >= 0) {
        QTextEdit::ExtraSelection word;
        word.cursor = QTextCursor(m_text->document());
        word.cursor.setPosition(int(m_heardBegin));
        word.cursor.setPosition(int(m_heardEnd), QTextCursor::KeepAnchor);
        word.format.setBackground(palette().highlight());
        word.format.setForeground(palette().highlightedText());
        marks.append(word);
        // Scrolled into view without moving the caret, which a screen reader would follow.
        const QRect at = m_text->cursorRect(word.cursor);
        const QRect view = m_text->viewport()->rect();
        if (!view.contains(at)) {
            // The scroll bar of a plain text box counts lines, not pixels. With a view 300 high, a
            // word at 400 and lines of 20, it moves (400 - 100) / 20 = 15 lines, which brings the
            // word a third of the way down. max() guards against a height of zero.
            const int lines = (at.top() - view.height() / 3) / std::max(at.height(), 1);
            m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->value() + lines);
        }
    }
    // Replaces the former list, so an empty one clears the highlight.
    m_text->setExtraSelections(marks);
}
