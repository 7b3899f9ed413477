#include "Form1.h"

#include "AppPaths.h"
#include "DuplicateCheck.h"
#include "Form1Host.h"
#include "EntryList.h"
#include "EntryRules.h"
#include "Pronunciation.h"
#include "SettingsFile.h"
#include "SpeechEngine.h"
#include "TextHelpers.h"
#include "WordSearch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QShowEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

// Positions and sizes are given in twips; 15 twips make a pixel at 96 dpi.
constexpr int px(int twips)
{
    return twips / 15;
}

QRect twips(int left, int top, int width, int height)
{
    return {px(left), px(top), px(width), px(height)};
}

QIcon icon(const char *name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

} // namespace

Form1::Form1(SpeechEngine &engine, Dialogs &dialogs, const QString &appDir, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_engine(engine)
    , m_dialogs(dialogs)
    , m_list(new EntryList(this))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Редактор словаря ударений"));
    setWindowIcon(icon("lexomat"));
    setFixedSize(kClientWidth, kClientHeight);
    buildControls();
    createDuplicateCheck();
    chooseCaptionFont();
    setTabOrder();
    wire();

    // Start-up.
    m_engine.SelectVoice(QStringLiteral("Vocalith Russian"));
    m_appDir = appDir;
    LoadS();
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(120, 0, 7575, 4515));
    Frame1->setFocusPolicy(Qt::NoFocus);

    const auto button = [](QWidget *parent, const char *name, QRect geometry, const char *iconName,
                           const QString &caption, const QString &toolTip) {
        auto *b = new QToolButton(parent);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(geometry);
        b->setFocusPolicy(Qt::StrongFocus);
        if (iconName)
            b->setIcon(icon(iconName));
        b->setText(caption);
        b->setToolTip(toolTip);
        // An icon-only button is announced by what its tool tip says.
        b->setAccessibleName(caption.isEmpty() ? toolTip : caption);
        b->setToolButtonStyle(!iconName ? Qt::ToolButtonTextOnly
                              : caption.isEmpty() ? Qt::ToolButtonIconOnly
                                                  : Qt::ToolButtonTextUnderIcon);
        const int side = std::min(geometry.height() - (caption.isEmpty() || !iconName ? 6 : 18), 24);
        b->setIconSize(QSize(side, side));
        return b;
    };
    const auto textBox = [](QWidget *parent, const char *name, QRect geometry, const QString &toolTip) {
        auto *t = new QLineEdit(parent);
        t->setObjectName(QLatin1String(name));
        t->setGeometry(geometry);
        t->setToolTip(toolTip);
        t->setAccessibleName(toolTip);
        return t;
    };

    Command5 = button(this, "Command5", twips(6360, 1680, 1215, 615), "check", QStringLiteral("Проверить"), {});
    Command5->setToolTip(QStringLiteral("Удалить повторы и найти слова с разным произношением"));

    Text1 = textBox(Frame1, "Text1", twips(120, 240, 5415, 285), {});
    Text1->setReadOnly(true);
    Text1->setAccessibleName(QStringLiteral("Путь к словарю"));
    Command1 = button(Frame1, "Command1", twips(5640, 240, 495, 375), "choose", {}, {});
    Command1->setAccessibleName(QStringLiteral("Выбрать словарь"));
    Command2 = button(Frame1, "Command2", twips(6240, 240, 1215, 615), "load", QStringLiteral("Загрузить"),
                      QStringLiteral("Загрузить словарь из каталога Vocalith"));
    Picture1 = new QLabel(Frame1);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(twips(120, 600, 255, 255));
    Picture1->setPixmap(icon("search").pixmap(Picture1->size()));
    Text4 = textBox(Frame1, "Text4", twips(480, 600, 2655, 285), QStringLiteral("Поиск слова в словаре и проба на слух"));
    Command15 = button(Frame1, "Command15", twips(3240, 600, 615, 255), "speaker", {},
                       QStringLiteral("Проба (загруженный словарь)"));
    Command14 = button(Frame1, "Command14", twips(3960, 600, 375, 255), "add", {}, QStringLiteral("Добавить слово"));
    Command6 = button(Frame1, "Command6", twips(6240, 960, 1215, 615), "save", QStringLiteral("Сохранить"),
                      QStringLiteral("Сохранить словарь в каталог Vocalith"));
    Command6->setEnabled(false);

    ListView1 = new QTableView(Frame1);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(twips(120, 960, 6015, 2655));
    ListView1->setModel(m_list);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setShowGrid(false);
    ListView1->setWordWrap(false);
    ListView1->setCornerButtonEnabled(false);
    ListView1->setAccessibleName(QStringLiteral("Словарь"));
    ListView1->verticalHeader()->hide();
    // Fixed row heights keep a million rows as fast as a thousand.
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ListView1->horizontalHeader()->setDefaultSectionSize(px(2850));
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->horizontalHeader()->setSortIndicatorShown(true);

    Command11 = button(Frame1, "Command11", twips(6240, 2400, 1215, 615), "reload", QStringLiteral("Обновить"),
                       QStringLiteral("Перезагрузить голосовой движок"));
    Check1 = button(Frame1, "Check1", twips(6240, 3120, 1215, 495), "speaker", QStringLiteral("Авто озвучка"),
                    QStringLiteral("Автоматически произносить слово и произношение при выборе"));
    Check1->setCheckable(true);
    Check1->setIconSize(QSize(16, 16));
    Text2 = textBox(Frame1, "Text2", twips(120, 3720, 2655, 375), QStringLiteral("Слово..."));
    Command9 = button(Frame1, "Command9", twips(2880, 3720, 615, 375), nullptr, QStringLiteral("--->"), {});
    Command9->setAccessibleName(QStringLiteral("Копировать слово в произношение"));
    Text3 = textBox(Frame1, "Text3", twips(3600, 3720, 2535, 375),
                    QStringLiteral("Произносится как ... (нажмите Insert для вставки ударения)"));
    Command7 = button(Frame1, "Command7", twips(6240, 3720, 375, 375), "add", {},
                      QStringLiteral("Добавить новое слово в словарь"));
    Command12 = button(Frame1, "Command12", twips(6600, 3720, 375, 375), "store", {},
                       QStringLiteral("Сохранить изменения в выделенном слове"));
    Command10 = button(Frame1, "Command10", twips(7080, 3720, 375, 375), "delete", {},
                       QStringLiteral("Удалить выделленное слово из словаря"));
    Command8 = button(Frame1, "Command8", twips(120, 4200, 615, 255), "speaker", {}, QStringLiteral("Проба (без словарей)"));
    Command3 = button(Frame1, "Command3", twips(3600, 4200, 615, 255), "speaker", {},
                      QStringLiteral("Проба (введенное произношение)"));
    Command4 = button(Frame1, "Command4", twips(4320, 4200, 495, 240), nullptr, QStringLiteral("<"),
                      QStringLiteral("Вставить ударение"));
    Command4->setAccessibleName(QStringLiteral("Вставить ударение"));
    Check2 = new QCheckBox(QStringLiteral("Учитывать регистр"), Frame1);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check2->setGeometry(twips(4920, 4200, 1935, 255));
    Check2->setToolTip(QStringLiteral("Различать заглавные и строчный буквы в этом слове"));

    // The check's button lies over the group box but belongs to the window,
    // so it stays usable while the group is disabled.
    Command5->raise();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, kClientHeight - px(255), kClientWidth, px(255));
    m_statusLabel = new QLabel(StatusBar1);
    m_statusLabel->setObjectName(QStringLiteral("StatusText"));
    StatusBar1->addWidget(m_statusLabel, 1);
}

void Form1::chooseCaptionFont()
{
    // The largest size at which every caption fits its control: the captions
    // under the pictures and the check box's text beside its box.
    const QList<QAbstractButton *> captioned{Command2, Command6, Command5, Command11, Check1, Check2};
    QFont font = this->font();
    font.setFamily(QStringLiteral("DejaVu Sans"));
    for (qreal size = 8.0; size >= 6.0; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetrics metrics(font);
        bool fits = true;
        for (QAbstractButton *b : captioned) {
            const int room = b == Check2 ? b->width() - 22 : b->width() - 6;
            fits = fits && metrics.horizontalAdvance(b->text()) <= room;
        }
        if (fits)
            break;
    }
    setFont(font);
    QFont bold = font;
    bold.setBold(true);
    Command4->setFont(bold);
    ListView1->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
}

void Form1::setTabOrder()
{
    const QList<QWidget *> order{Command5, ListView1, Command4, Command15, Command14, Text4, Check2,
                                 Command9, Command8, Command3, Text3, Text2, Command1, Text1,
                                 Command12, Command10, Command7, Command6, Command11, Check1, Command2};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    Picture1->setFocusPolicy(Qt::NoFocus);
    StatusBar1->setFocusPolicy(Qt::NoFocus);
}

void Form1::wire()
{
    connect(Command1, &QToolButton::clicked, this, &Form1::Command1Click);
    connect(Command2, &QToolButton::clicked, this, &Form1::Command2Click);
    connect(Command6, &QToolButton::clicked, this, &Form1::Command6Click);
    connect(Command5, &QToolButton::clicked, this, &Form1::Command5Click);
    connect(Command7, &QToolButton::clicked, this, &Form1::Command7Click);
    connect(Command12, &QToolButton::clicked, this, &Form1::Command12Click);
    connect(Command10, &QToolButton::clicked, this, &Form1::Command10Click);
    connect(Command9, &QToolButton::clicked, this, &Form1::Command9Click);
    connect(Command4, &QToolButton::clicked, this, &Form1::Command4Click);
    connect(Command14, &QToolButton::clicked, this, &Form1::Command14Click);
    connect(Command8, &QToolButton::clicked, this, &Form1::Command8Click);
    connect(Command3, &QToolButton::clicked, this, &Form1::Command3Click);
    connect(Command15, &QToolButton::clicked, this, &Form1::Command15Click);
    connect(Command11, &QToolButton::clicked, this, &Form1::Command11Click);
    connect(Text4, &QLineEdit::textChanged, this, &Form1::Text4Change);
    Text3->installEventFilter(this);
    Text4->installEventFilter(this);

    connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this, &Form1::ColumnClick);
    connect(m_list, &EntryList::selectionChanged, this, &Form1::showSelection);
    connect(m_list, &EntryList::ensureVisibleRequested, this, [this](int pos) {
        ListView1->scrollTo(m_list->index(pos - 1, 0));
    });
    connect(m_list, &QAbstractItemModel::modelReset, this, [this] { showSelection(m_list->SelectedPos()); });
    connect(ListView1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { viewCurrentRowChanged(current.isValid() ? current.row() + 1 : 0); });
    connect(ListView1, &QTableView::clicked, this, [this](const QModelIndex &index) { viewClicked(index.row() + 1); });
    showSortIndicator();
}

// ---------------------------------------------------------------------------
// Window services

void Form1::SetStatus(const QString &text)
{
    m_statusLabel->setText(text);
}

QString Form1::statusText() const
{
    return m_statusLabel->text();
}

void Form1::HandleEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Form1::Pause(int ms)
{
    QElapsedTimer clock; // monotonic: midnight and clock changes do not matter
    clock.start();
    while (!m_ended) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            break;
        // Sleep in the event loop until an event or the deadline.
        QEventLoop loop;
        QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        connect(this, &Form1::programEnded, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void Form1::showMessage(const QString &text, const QString &title, Dialogs::Icon icon)
{
    if (m_ended)
        return;
    m_dialogs.message(this, text, title.isEmpty() ? QStringLiteral("Lexomat") : title, icon);
}

void Form1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only when the window opens, not each time it comes back from the task bar.
    if (!event->spontaneous())
        Command5->setFocus(Qt::OtherFocusReason);
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    if (!discardEditsConfirmed()) {
        event->ignore();
        return;
    }
    m_check->abandon();
    m_engine.StopAudio();
    m_engine.ReleaseEngine();
    m_ended = true;
    event->accept();
    emit programEnded();
}

bool Form1::discardEditsConfirmed()
{
    if (!m_list->isModified())
        return true;
    return m_dialogs.question(this, QStringLiteral("Несохранённые изменения будут потеряны. Продолжить?"),
                              QStringLiteral("Lexomat"));
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Neither box consumes the key: it goes on to the box as usual.
        if (watched == Text3 && key == Qt::Key_Insert)
            Command4Click();
        else if (watched == Text4)
            Text4KeyDown(key);
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The list and its view

void Form1::AddList(const QString &col1, const QString &col2, int sel)
{
    m_list->AddList(col1, col2, sel);
    if (sel == -1)
        ListView1->viewport()->repaint();
}

void Form1::showSelection(int pos)
{
    m_syncingView = true;
    QItemSelectionModel *selection = ListView1->selectionModel();
    if (pos > 0) {
        const QModelIndex index = m_list->index(pos - 1, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selection->clearSelection();
        selection->setCurrentIndex({}, QItemSelectionModel::Clear);
    }
    m_syncingView = false;
}

void Form1::viewCurrentRowChanged(int row)
{
    // Only a move the user makes in the list loads the row; the view also moves
    // its current row by itself when rows are removed around it.
    if (m_syncingView || row <= 0 || !ListView1->hasFocus())
        return;
    m_list->Select(row);
    m_rowChangedByUser = row;
    ListView1ItemClick(row);
}

void Form1::viewClicked(int row)
{
    // A click that moved the selection was handled when the row changed.
    if (m_rowChangedByUser == row) {
        m_rowChangedByUser = 0;
        return;
    }
    m_rowChangedByUser = 0;
    if (row < 1 || row > m_list->Count())
        return;
    m_list->Select(row);
    ListView1ItemClick(row);
}

void Form1::ColumnClick(int section)
{
    m_list->ColumnClick(section + 1);
    showSortIndicator();
}

void Form1::showSortIndicator()
{
    ListView1->horizontalHeader()->setSortIndicator(
        m_list->SortKey(), m_list->SortOrder() == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// ---------------------------------------------------------------------------
// Entry editing

void Form1::selitem(int indx)
{
    if (indx > m_list->Count() || indx <= 0)
        return;
    m_list->Select(indx);
    m_list->EnsureVisible(indx);
    Text2->setText(m_list->Word(indx));
    Text3->setText(UnpackPron(m_list->Pron(indx)));
    if (Check1->isChecked()) {
        m_engine.Speak(u'<' + Text2->text() + u'>');
        HandleEvents();
        m_engine.Speak(u'<' + Text3->text() + u'>');
    }
}

void Form1::ListView1ItemClick(int pos)
{
    if (pos < 1 || pos > m_list->Count())
        return;
    Text2->setText(m_list->Word(pos));
    Text3->setText(UnpackPron(m_list->Pron(pos)));
    Check2->setChecked(StoredPronMatchesCase(m_list->Pron(pos)));
    if (Check1->isChecked()) {
        m_engine.StopAudio();
        m_engine.Speak(u'<' + Text2->text() + u'>');
        HandleEvents();
        m_engine.Speak(StrReplace(Text3->text(), QStringLiteral("##"), QStringLiteral(" ")));
    }
}

bool Form1::refusesEntry(const QString &word, const QString &stored)
{
    const QString problem = EntryRules::problem(word, stored);
    if (problem.isEmpty())
        return false;
    showMessage(problem + QStringLiteral("\nЗапись не изменена."), {}, Dialogs::Icon::Exclamation);
    return true;
}

void Form1::Command7Click()
{
    if (Text3->text().isEmpty() || Text2->text().isEmpty())
        return;
    const QString stored = PackPron(Text2->text(), Text3->text(), Check2->isChecked());
    if (refusesEntry(Text2->text(), stored))
        return;
    AddList(Text2->text(), stored, -1);
    if (const int pos = m_list->SelectedPos(); pos > 0)
        m_list->EnsureVisible(pos);
}

void Form1::Command12Click()
{
    if (m_list->Count() == 0)
        return;
    const int pos = m_list->SelectedPos();
    if (pos < 1)
        return; // no row selected: nothing to store into
    const QString stored = PackPron(Text2->text(), Text3->text(), Check2->isChecked());
    if (refusesEntry(Text2->text(), stored))
        return;
    m_list->SetWord(pos, Text2->text());
    m_list->SetPron(pos, stored);
    selitem(pos);
}

void Form1::Command10Click()
{
    if (m_list->Count() == 0)
        return;
    if (const int pos = m_list->SelectedPos(); pos > 0)
        m_list->Remove(pos);
}

void Form1::Command9Click()
{
    Text3->setText(Text2->text());
}

void Form1::Command4Click()
{
    const int c = Text3->hasSelectedText() ? Text3->selectionStart() : Text3->cursorPosition();
    if (c == 0)
        return;
    const QString text = Text3->text();
    Text3->setText(text.left(c) + u'<' + text.mid(c));
    Text3->setCursorPosition(c + 1);
    Text3->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------
// Search and listening

void Form1::Text4Change()
{
    const QString remembered = Text4->text();
    Pause(m_searchDelay);
    if (m_ended)
        return;
    if (Text4->text() == remembered)
        FindWord(remembered);
}

void Form1::FindWord(const QString &text)
{
    selitem(WordSearch::FindWord(*m_list, text));
}

void Form1::Text4KeyDown(int key)
{
    if (m_list->Count() >= 1) {
        const int pos = m_list->SelectedPos();
        // With no row selected the arrows have no row to move from.
        if (pos > 0 && pos < m_list->Count() && key == Qt::Key_Down) {
            selitem(pos + 1);
            Text4->setText(m_list->Word(m_list->SelectedPos()));
        } else if (pos > 1 && key == Qt::Key_Up) {
            selitem(pos - 1);
            Text4->setText(m_list->Word(m_list->SelectedPos()));
        }
    }
    if (m_ended)
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        m_engine.Speak(Text4->text());
}

void Form1::Command14Click()
{
    Text2->setText(Text4->text());
    Text3->setText(Text4->text());
    Text3->setFocus(Qt::OtherFocusReason);
}

void Form1::Command8Click()
{
    m_engine.Speak(u'<' + Text2->text() + u'>');
    Text2->setFocus(Qt::OtherFocusReason);
}

void Form1::Command3Click()
{
    m_engine.Speak(Text3->text());
    Text3->setFocus(Qt::OtherFocusReason);
}

void Form1::Command15Click()
{
    m_engine.StopAudio();
    m_engine.Speak(Text4->text());
    Text4->setFocus(Qt::OtherFocusReason);
}

void Form1::Command11Click()
{
    m_engine.StopAudio();
    m_engine.ReleaseEngine();
}
