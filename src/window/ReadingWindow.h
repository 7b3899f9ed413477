#pragma once

#include "Sentences.h"
#include "SpeechEngine.h"

#include <QTimer>
#include <QWidget>

#include <deque>
#include <memory>

class Dialogs;
class ReadingTextEdit;
class StatusLine;
class QToolButton;

/// «Чтение текста»: a text pasted or opened, read aloud through the
/// dictionary sentence by sentence from the caret, the word being heard
/// highlighted as the sound reaches the listener.
///
/// The engine tells each word of a sentence ahead of the sound, with the
/// output's sample at which it is heard; the window looks at the sample
/// heard every few milliseconds and moves the highlight to the last word
/// reached. The highlight is no selection and does not move the caret, so a
/// screen reader does not read the words on top of the voice; nor does a stop,
/// which a screen reader would take for the caret moved by the arrow keys
/// just pressed (Alt+Up, Alt+Down) and read the line. While it
/// reads, the text cannot be edited, so the places the engine tells stay
/// right.
class ReadingWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReadingWindow)

public:
    enum class State { Idle, Reading, Paused };

    /// Reads through @p engine, which must outlive the window; its mark
    /// handler is this window's for as long as the window lives.
    ReadingWindow(SpeechEngine &engine, Dialogs &dialogs, QWidget *parent = nullptr);
    ~ReadingWindow() override;

    /// «Читать» (F5): reads from the caret, on to the end; in a pause, goes on.
    void read();
    /// Escape: stops; F5 goes on from the word heard last, unless the caret was moved since.
    void stop();
    /// F6: pauses, or goes on from the word where the pause came.
    void pauseOrResume();
    /// Alt+Up, Alt+Down: reads on from the sentence before or after the one heard.
    void previousSentence();
    void nextSentence();
    /// F4: stops at once and hands the word heard last (or the one at the
    /// caret) to wordIsWrong().
    void markWrong();
    /// Shift+F4: reads once more the sentence that held the word F4 took,
    /// with the dictionary as it stands now, and stops after it.
    void rereadSentence();
    /// Ctrl+O: a text file, asked for.
    void openText();

    State state() const { return m_state; }
    /// The word highlighted, as [begin, end) in the text; begin -1 for none.
    std::pair<qsizetype, qsizetype> highlighted() const { return {m_heardBegin, m_heardEnd}; }
    QString statusText() const;

signals:
    /// The user says @p word, heard in the text, reads wrong.
    void wordIsWrong(const QString &word);

protected:
    /// Closed, the window stops reading; it keeps its text for the next Ctrl+T.
    void closeEvent(QCloseEvent *event) override;

private:
    struct Sent
    {
        quint64 utterance = 0;
        Sentences::Span span;
    };

    /// Reads from @p pos, saying @p status once the reading is under way.
    void startAt(qsizetype pos, bool oneSentence, const QString &status);
    /// Sends the next sentence to the engine, if any is left.
    void sendNext();
    void takeMark(const SpeechEngine::Mark &mark);
    /// Moves the highlight to the last word heard by now.
    void follow();
    void finish(const QString &status);
    /// Stops the engine and lets go of the reading (letGo()).
    void halt();
    /// Forgets what is sent and told; after a reading, the next goes on from the word heard last.
    void letGo();
    void setState(State state);
    void showHeard();
    void setStatus(const QString &text);
    /// Tells that the text chosen could not be opened, for the reason @p why.
    void cannotOpen(const QString &why);
    /// Where a reading or F4 without one starts: the word heard last when the
    /// reading stopped, or the caret once it was moved since.
    qsizetype startPosition() const;
    /// The sentence the reading is in: the one of the word heard, or of the caret.
    Sentences::Span currentSentence() const;
    QString text() const;

    SpeechEngine &m_engine;
    Dialogs &m_dialogs;
    /// Hands marks from the engine's thread to this window while it lives.
    struct Relay;
    std::shared_ptr<Relay> m_relay;

    State m_state = State::Idle;
    /// The text being read, as it was when the reading began.
    QString m_reading;
    std::deque<Sent> m_sent;
    std::deque<SpeechEngine::Mark> m_marks;
    /// Where the next sentence to send begins; -1 when none is to be sent.
    qsizetype m_nextFrom = -1;
    bool m_oneSentence = false;
    /// The keys were told with a reading before.
    bool m_keysTold = false;
    qsizetype m_heardBegin = -1;
    qsizetype m_heardEnd = -1;
    /// Where the reading stopped, and the caret then; -1 when it goes on from the caret.
    qsizetype m_resumeAt = -1;
    qsizetype m_caretAtStop = -1;
    /// Where the word F4 took begins, for Shift+F4; -1 before any.
    qsizetype m_wrongAt = -1;
    QTimer m_follow;
    QString m_fileName;

    ReadingTextEdit *m_text = nullptr;
    StatusLine *m_status = nullptr;
    QToolButton *m_readButton = nullptr;
    QToolButton *m_pauseButton = nullptr;
};
