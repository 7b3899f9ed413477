#include "Form1.h"

#include "AppPaths.h"
#include "DictionaryLookup.h"
#include "DuplicateCheck.h"
#include "EntryList.h"
#include "EntryView.h"
#include "EntryRules.h"
#include "HelpWindow.h"
#include "Program.h"
#include "Pronunciation.h"
#include "ReadingWindow.h"
#include "ScreenReaderRoles.h"
#include "SpeechEngine.h"
#include "SpokenForm.h"
#include "StatusLine.h"
#include "StressMark.h"
#include "TextHelpers.h"
#include "WordSearch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QUndoStack>

#include <limits>
#include <variant>

namespace {

// Positions and sizes are given in twips; 15 twips make a pixel at 96 dpi.
constexpr int px(int twips)
{
    return twips / 15;
}

QIcon icon(const char *name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

} // namespace

Form1::Form1(SpeechEngine &engine, Dialogs &dialogs, const QString &appDir, const QString &engineDictionary,
             QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_engine(engine)
    , m_dialogs(dialogs)
    , m_list(new EntryList(this))
    , m_history(*m_list)
    , m_workflow(appDir, engine)
    , m_check(std::make_unique<DuplicateCheck>(*m_list, static_cast<DuplicateCheckHost &>(*this)))
    , m_journal(AppPaths::join(appDir, Program::journalFileName()))
    , m_engineDictionary(engineDictionary)
{
    // Each batch of repeats the check removes is one step of the history.
    m_check->setBatchRemoval([this](const std::vector<int> &positions) { m_history.removeRepeats(positions); });
    m_list->setRowChanges(&m_journal);
    installScreenReaderRoles();
    setObjectName(QStringLiteral("Form1"));
    // The mark of unsaved changes goes where the desktop puts it.
    setWindowTitle(QStringLiteral("Редактор словаря ударений[*]"));
    setWindowIcon(icon("lexomat"));
    setFixedSize(kClientWidth, kClientHeight);
    buildControls();
    chooseCaptionFont();
    setTabOrder();
    wire();

    // Start-up.
    m_engine.SelectVoice(QString::fromLatin1(SpeechEngine::voiceName));
    LoadS();
    // The list starts empty: say what to press.
    SetStatus(QFileInfo(DicPath()).isFile()
                  ? QStringLiteral("Нажмите «Загрузить» (Ctrl+L), чтобы открыть словарь. Справка: F1.")
                  : QStringLiteral("Выберите файл словаря кнопкой с папкой (Ctrl+O). Справка: F1."));
}

Form1::~Form1()
{
    // A read still running must not outlive the window it reports to.
    m_stopBackground.request();
    m_background.waitForFinished();
    m_list->setRowChanges(nullptr);
}

void Form1::buildControls()
{
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(px(120), px(0), px(7575), px(4515));
    Frame1->setFocusPolicy(Qt::NoFocus);

    // The layout: each control's kind (the type of its member), parent and
    // rectangle in twips. The controls that are no button say what a screen
    // reader is told: the tool tip, the name where the tool tip is none (with
    // no signs in it that a reader would spell), and what the control does
    // where its name does not say it. The buttons get all that from their
    // commands, which also add the keys that go to a control.
    using Slot = std::variant<QToolButton **, QLineEdit **, QCheckBox **, QLabel **, EntryView **>;
    struct Control
    {
        Slot slot;
        const char *name;
        QWidget *parent;
        QRect twips;
        const char *tip = nullptr;
        const char *spokenName = nullptr;
        const char *about = nullptr;
    };
    QWidget *const form = this;
    const Control layout[] = {
        {&Command5, "Command5", form, {6360, 1680, 1215, 615}},
        {&Text1, "Text1", Frame1, {120, 240, 5415, 285}, nullptr, "Путь к словарю"},
        {&Command1, "Command1", Frame1, {5640, 240, 495, 375}},
        {&Command2, "Command2", Frame1, {6240, 240, 1215, 615}},
        {&Picture1, "Picture1", Frame1, {120, 600, 255, 255}},
        {&Text4, "Text4", Frame1, {480, 600, 2655, 285}, "Поиск слова в словаре и проба на слух", nullptr,
         "Стрелки вверх и вниз выбирают соседние слова, Enter произносит текст поиска"},
        {&Command15, "Command15", Frame1, {3240, 600, 615, 255}},
        {&Command14, "Command14", Frame1, {3960, 600, 375, 255}},
        {&Command16, "Command16", Frame1, {4440, 600, 795, 285}},
        {&Command17, "Command17", Frame1, {5340, 600, 795, 285}},
        {&Command18, "Command18", Frame1, {840, 4200, 1695, 255}},
        {&Command6, "Command6", Frame1, {6240, 960, 1215, 615}},
        {&ListView1, "ListView1", Frame1, {120, 960, 6015, 2655}, nullptr, "Словарь",
         "Delete удаляет выделенное слово"},
        {&Command11, "Command11", Frame1, {6240, 2400, 1215, 615}},
        {&Check1, "Check1", Frame1, {6240, 3120, 1215, 495}},
        {&Text2, "Text2", Frame1, {120, 3720, 2655, 375}, "Слово...", "Слово", "Как оно пишется в словаре"},
        {&Command9, "Command9", Frame1, {2880, 3720, 615, 375}},
        {&Text3, "Text3", Frame1, {3600, 3720, 2535, 375},
         "Произносится как ... (нажмите Insert для вставки ударения)", "Произносится как",
         "F2 или Insert ставит ударение, Enter сохраняет изменения в выделенном слове"},
        {&Command7, "Command7", Frame1, {6240, 3720, 375, 375}},
        {&Command12, "Command12", Frame1, {6600, 3720, 375, 375}},
        {&Command10, "Command10", Frame1, {7080, 3720, 375, 375}},
        {&Command8, "Command8", Frame1, {120, 4200, 615, 255}},
        {&Command3, "Command3", Frame1, {3600, 4200, 615, 255}},
        {&Command4, "Command4", Frame1, {4320, 4200, 495, 240}},
        {&Check2, "Check2", Frame1, {4920, 4200, 1935, 255}},
    };

    for (const Control &c : layout) {
        QWidget *const w = std::visit(
            [&](auto **slot) -> QWidget * {
                using Widget = std::remove_pointer_t<std::remove_reference_t<decltype(*slot)>>;
                *slot = new Widget(c.parent);
                return *slot;
            },
            c.slot);
        w->setObjectName(QLatin1String(c.name));
        w->setGeometry(px(c.twips.x()), px(c.twips.y()), px(c.twips.width()), px(c.twips.height()));
        w->setToolTip(QString::fromUtf8(c.tip));
        w->setAccessibleName(QString::fromUtf8(c.spokenName ? c.spokenName : c.tip));
        w->setAccessibleDescription(QString::fromUtf8(c.about));
        // A click does not take the focus from the text box the button acts on.
        if (qobject_cast<QAbstractButton *>(w))
            w->setFocusPolicy(Qt::TabFocus);
        if (auto *text = qobject_cast<QLineEdit *>(w)) {
            // A word or a pronunciation may be as long as the file holds.
            text->setMaxLength(std::numeric_limits<int>::max());
        }
    }
    Picture1->setPixmap(icon("search").pixmap(Picture1->size()));
    Picture1->setFocusPolicy(Qt::NoFocus);
    buildCommands();

    // Initial values.
    Text1->setReadOnly(true);
    Check1->setIconSize(QSize(16, 16));

    ListView1->setModel(m_list);
    ListView1->setSelectionModel(m_list->selectionModel());
    // Tab leaves the list for the next control; the arrows move within it.
    ListView1->setTabKeyNavigation(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setShowGrid(false);
    ListView1->setWordWrap(false);
    ListView1->setCornerButtonEnabled(false);
    ListView1->verticalHeader()->hide();
    // Fixed row heights keep a million rows as fast as a thousand.
    ListView1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ListView1->horizontalHeader()->setDefaultSectionSize(px(2850));
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->horizontalHeader()->setSortIndicatorShown(true);

    // The check's button lies over the group box but belongs to the window,
    // so it stays usable while the group is disabled.
    Command5->raise();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, kClientHeight - px(255), kClientWidth, px(255));
    StatusBar1->setFocusPolicy(Qt::NoFocus);
    // A screen reader says "status bar" by the role; its text is the line's.
    m_statusLabel = new StatusLine(StatusBar1);
    m_statusLabel->setObjectName(QStringLiteral("StatusText"));
    StatusBar1->addWidget(m_statusLabel, 1);
}

void Form1::buildCommands()
{
    // Every command of the window, in the order the help lists their keys:
    // its name, the button that shows it or the control its keys go to (none
    // for keys of the whole window), the button's picture, caption and tool
    // tip, what a screen reader is told (as for the layout's controls), its
    // keys in the window, whether it is a toggle and whether it can be used
    // at the start, what the help says the keys do, and what it does.
    struct Command
    {
        const char *name;
        QWidget *control = nullptr;
        const char *picture = nullptr;
        const char *caption = nullptr;
        const char *tip = nullptr;
        const char *spokenName = nullptr;
        const char *about = nullptr;
        /// Separated by "; ".
        const char *keys = nullptr;
        /// The platform's keys, for a command every program has.
        QKeySequence::StandardKey standardKeys = QKeySequence::UnknownKey;
        bool checkable = false;
        bool enabled = true;
        const char *help = nullptr;
        std::function<void()> run;
    };
    const Command commands[] = {
        {.name = "help", .keys = "F1", .help = "эта справка", .run = [this] { showHelp(); }},
        {.name = "Command1", .control = Command1, .picture = "choose", .spokenName = "Выбрать словарь",
         .keys = "Ctrl+O", .help = "выбрать файл словаря (кнопка с папкой)", .run = [this] { Command1Click(); }},
        {.name = "Command2", .control = Command2, .picture = "load", .caption = "Загрузить",
         .tip = "Загрузить словарь из каталога Vocalith", .about = "Загружает словарь из каталога Vocalith",
         .keys = "Ctrl+L", .help = "загрузить словарь («Загрузить»)", .run = [this] { Command2Click(); }},
        // Nothing to save before a load.
        {.name = "Command6", .control = Command6, .picture = "save", .caption = "Сохранить",
         .tip = "Сохранить словарь в каталог Vocalith", .about = "Сохраняет словарь в каталог Vocalith",
         .keys = "Ctrl+S", .enabled = false, .help = "сохранить словарь («Сохранить»)",
         .run = [this] { Command6Click(); }},
        {.name = "goToSearch", .control = Text4, .keys = "Alt+1; Ctrl+F",
         .help = "перейти в поле поиска, выделив его текст", .run = [this] { jumpTo(Text4); }},
        {.name = "goToList", .control = ListView1, .keys = "Alt+2",
         .help = "перейти в список; программа чтения с экрана читает текущую строку",
         .run = [this] { jumpTo(ListView1); }},
        {.name = "goToPronunciation", .control = Text3, .keys = "Alt+3",
         .help = "перейти в поле произношения, курсор остаётся на месте", .run = [this] { jumpTo(Text3); }},
        {.name = "Command4", .control = Command4, .caption = "<", .tip = "Вставить ударение",
         .spokenName = "Вставить ударение", .about = "Ставит знак ударения в произношение у курсора", .keys = "F2",
         .help = "поставить знак ударения «<» у курсора в поле произношения (кнопка «<»)",
         .run = [this] { Command4Click(); }},
        {.name = "Command5", .control = Command5, .picture = "check", .caption = "Проверить",
         .tip = "Удалить повторы и найти слова с разным произношением",
         .about = "Удаляет повторы и находит слова с разным произношением", .keys = "F7",
         .help = "удалить повторы и найти слова с разным произношением («Проверить»)",
         .run = [this] { Command5Click(); }},
        {.name = "reviewConflicts", .keys = "Shift+F7",
         .help = "пересмотреть на слух все слова, у которых больше одного произношения",
         .run = [this] { reviewConflicts(); }},
        {.name = "Command7", .control = Command7, .picture = "add", .tip = "Добавить новое слово в словарь",
         .keys = "Ctrl+N", .help = "добавить слово из полей внизу как новую запись (зелёный плюс)",
         .run = [this] { Command7Click(); }},
        {.name = "Command3", .control = Command3, .picture = "speaker", .tip = "Проба (введенное произношение)",
         .spokenName = "Проба введённого произношения", .keys = "F5", .help = "прослушать введённое произношение",
         .run = [this] { Command3Click(); }},
        {.name = "Command8", .control = Command8, .picture = "speaker", .tip = "Проба (без словарей)",
         .spokenName = "Проба без словарей", .keys = "Shift+F5",
         .help = "прослушать слово как написано, без словарей", .run = [this] { Command8Click(); }},
        {.name = "Command15", .control = Command15, .picture = "speaker", .tip = "Проба (загруженный словарь)",
         .spokenName = "Проба с загруженным словарём", .keys = "Ctrl+F5",
         .help = "прослушать текст поиска с загруженным словарём", .run = [this] { Command15Click(); }},
        {.name = "stopSpeech", .keys = "Esc", .help = "остановить речь; во время сортировки по заголовку — отменить её",
         .run = [this] {
             m_engine.StopAudio();
             cancelSort();
         }},
        {.name = "Check1", .control = Check1, .picture = "speaker", .caption = "Авто озвучка",
         .tip = "Автоматически произносить слово и произношение при выборе",
         .about = "Произносит слово и произношение при выборе", .keys = "F8",
         .checkable = true, .help = "включить или выключить автоматическую озвучку («Авто озвучка»)",
         .run = [this] { Check1Click(); }},
        {.name = "Command11", .control = Command11, .picture = "reload", .caption = "Обновить",
         .tip = "Перезагрузить голосовой движок", .about = "Перезагружает голосовой движок", .keys = "F9",
         .help = "перезапустить голосовой движок («Обновить»)", .run = [this] { Command11Click(); }},
        {.name = "Check2", .control = Check2, .caption = "Учитывать регистр",
         .tip = "Различать заглавные и строчный буквы в этом слове",
         .about = "Различает заглавные и строчные буквы в этом слове", .keys = "Ctrl+I",
         .help = "включить или выключить «Учитывать регистр»", .run = [this] { Check2Click(); }},
        {.name = "Command16", .control = Command16, .caption = "Импорт",
         .tip = "Добавить записи из другого словаря или файла с ударениями",
         .about = "Показывает, что в файле нового, совпадающего и разного, и добавляет записи одним шагом",
         .keys = "Ctrl+Shift+I", .help = "добавить записи из другого файла, проверив их сначала («Импорт»)",
         .run = [this] { Command16Click(); }},
        {.name = "Command17", .control = Command17, .caption = "Экспорт",
         .tip = "Записать словарь или выделенную запись в другом формате",
         .about = "Записывает весь словарь или выделенную запись с ударениями, для eSpeak NG или в PLS",
         .keys = "Ctrl+Shift+E", .help = "записать словарь или выделенную запись в другом формате («Экспорт»)",
         .run = [this] { Command17Click(); }},
        // Undo and redo of the list's changes; in a text box the keys undo its
        // typing first, and the list's changes once the box has nothing left
        // to undo (the boxes' key filter).
        {.name = "undo", .standardKeys = QKeySequence::Undo,
         .help = "отменить последнее изменение списка (добавление, изменение, удаление, удаление повторов, импорт)",
         .run = [this] { undoListChange(); }},
        {.name = "redo", .keys = "Ctrl+Shift+Z; Ctrl+Y", .help = "повторить отменённое изменение",
         .run = [this] { redoListChange(); }},
        {.name = "Command18", .control = Command18, .caption = "Чтение текста",
         .tip = "Читать текст через словарь и исправлять слова на слух",
         .about = "Открывает окно, где текст читается через словарь, а звучащее слово подсвечено", .keys = "Ctrl+T",
         .help = "открыть окно «Чтение текста»", .run = [this] { Command18Click(); }},
        // The sentence of the word just fixed, heard again, from either window.
        {.name = "rereadSentence", .keys = "Shift+F4",
         .help = "ещё раз прочитать предложение со словом, переданным клавишей F4, со словарём, как он есть сейчас",
         .run = [this] { rereadSentence(); }},
        // Buttons with no key in the whole window: their keys, if any, act in one control.
        {.name = "Command9", .control = Command9, .caption = "--->", .spokenName = "Копировать слово в произношение",
         .run = [this] { Command9Click(); }},
        {.name = "Command12", .control = Command12, .picture = "store", .tip = "Сохранить изменения в выделенном слове",
         .about = "Клавиша Enter в поле произношения", .run = [this] { Command12Click(); }},
        {.name = "Command10", .control = Command10, .picture = "delete", .tip = "Удалить выделленное слово из словаря",
         .spokenName = "Удалить выделенное слово из словаря", .about = "Клавиша Delete в списке",
         .run = [this] { Command10Click(); }},
        {.name = "Command14", .control = Command14, .picture = "add", .tip = "Добавить слово",
         .about = "Переносит текст поиска в поля слова и произношения", .run = [this] { Command14Click(); }},
    };

    for (const Command &c : commands) {
        auto *action = new QAction(this);
        action->setObjectName(QLatin1String(c.name));
        const QString caption = QString::fromUtf8(c.caption);
        const QString tip = QString::fromUtf8(c.tip);
        action->setText(caption);
        action->setToolTip(tip);
        if (c.picture)
            action->setIcon(icon(c.picture));
        action->setCheckable(c.checkable);
        action->setEnabled(c.enabled);
        if (c.keys)
            action->setShortcuts(QKeySequence::listFromString(QLatin1String(c.keys)));
        else
            action->setShortcuts(c.standardKeys);
        QStringList keys;
        for (const QKeySequence &key : action->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
        if (!keys.isEmpty()) {
            Q_ASSERT(c.help);
            m_keyHelp.append({keys.join(QStringLiteral(", ")), QString::fromUtf8(c.help)});
        }

        auto *button = qobject_cast<QAbstractButton *>(c.control);
        if (auto *tool = qobject_cast<QToolButton *>(button)) {
            // The button shows the action, and a click on it triggers it.
            tool->setDefaultAction(action);
            tool->setToolButtonStyle(!c.picture ? Qt::ToolButtonTextOnly
                                     : caption.isEmpty() ? Qt::ToolButtonIconOnly
                                                         : Qt::ToolButtonTextUnderIcon);
            const int side = std::min(tool->height() - (caption.isEmpty() || !c.picture ? 6 : 18), 24);
            tool->setIconSize(QSize(side, side));
            // The button would show the action's caption as its tool tip
            // where the command has none, after each change of the action too.
            if (tip.isEmpty()) {
                tool->setToolTip(tip);
                connect(action, &QAction::changed, tool, [tool] { tool->setToolTip(QString()); });
            }
            connect(action, &QAction::triggered, this, c.run);
        } else if (button) {
            // A check box takes no action: the action's keys click it, and
            // the click does the command.
            button->setText(caption);
            button->setToolTip(tip);
            button->addAction(action);
            connect(action, &QAction::triggered, button, &QAbstractButton::click);
            connect(button, &QAbstractButton::clicked, this, c.run);
        } else {
            // The keys of the whole window, or of going to a control.
            addAction(action);
            connect(action, &QAction::triggered, this, c.run);
        }

        // A control with a caption is called by it, whatever the caption says
        // at the moment; an icon by its tool tip.
        if (button) {
            if (c.spokenName)
                button->setAccessibleName(QString::fromUtf8(c.spokenName));
            else if (caption.isEmpty())
                button->setAccessibleName(tip);
        }
        if (c.control) {
            // What the control does (a box's from the layout), then the keys
            // that press it or go to it.
            QStringList description;
            if (const QString about = button ? QString::fromUtf8(c.about) : c.control->accessibleDescription();
                !about.isEmpty())
                description << about;
            if (!keys.isEmpty())
                description << (keys.size() == 1 ? QStringLiteral("Клавиша ") : QStringLiteral("Клавиши "))
                                   + keys.join(QStringLiteral(" и "));
            c.control->setAccessibleDescription(description.join(QStringLiteral(". ")));
        }
    }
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
    // The way of a correction first: find the word, pick its row, edit the
    // pronunciation, stress it, hear it, store it; then the other buttons of
    // the boxes and of the search box, the import and the export, the column
    // of buttons on the right from the top, and the path.
    const QList<QWidget *> order{Text4, ListView1, Text2, Text3, Command4, Command3, Check2,
                                 Command12, Command7, Command10, Command8, Command9, Command15, Command14,
                                 Command16, Command17, Command18, Command2, Command6, Command5, Command11, Check1, Text1,
                                 Command1};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form1::wire()
{
    connect(Text4, &QLineEdit::textChanged, this, &Form1::Text4Change);
    // Keys of the boxes (Insert, Enter, the arrows, undo) and of the list (Delete).
    for (QWidget *w : std::initializer_list<QWidget *>{Text2, Text3, Text4, ListView1})
        w->installEventFilter(this);
    // The path box is read once: Tab does not select its text, which a screen
    // reader would read as selected and then again as the box's text.
    Text1->installEventFilter(this);

    connect(&m_history, &EditHistory::restored, this, [this](int pos) {
        if (pos > 0)
            showRow(pos);
    });
    connect(&m_history.stack(), &QUndoStack::cleanChanged, this, [this](bool clean) { setWindowModified(!clean); });
    connect(&m_history, &EditHistory::wordsChanged, this, &Form1::wordsEdited);

    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(700);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] {
        // Not behind an open message box or file dialog: the search would
        // change the boxes under it. It comes once the box is closed.
        if (QApplication::activeModalWidget()) {
            m_searchTimer.start();
            return;
        }
        // A search box disabled meanwhile (a check runs, a save) searches nothing.
        if (Text4->isEnabled())
            FindWord(Text4->text());
    });

    connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this, &Form1::ColumnClick);
    connect(&m_sortJob, &QFutureWatcherBase::finished, this, [this] {
        // Taken out, so that the watcher holds none of the rows.
        auto outcome = m_sortJob.future().takeResult();
        if (outcome.value) {
            std::shared_ptr<EntryList::Sorting> sorting = std::move(*outcome.value);
            sorted(*sorting);
            // Whichever rows it holds now, the new ones not put in or the
            // old ones replaced, go on the pool: freeing them here would
            // hold up the window longer than the sort itself did.
            BackgroundJob::release(std::move(sorting));
            return;
        }
        sortFailed(outcome.failure);
    });
    connect(m_list, &EntryList::ensureVisibleRequested, this, [this](int pos) {
        ListView1->scrollTo(m_list->index(pos - 1, 0));
    });
    connect(m_list, &EntryList::selectedByView, this, &Form1::viewSelected);
    connect(ListView1, &QTableView::clicked, this, [this](const QModelIndex &index) { viewClicked(index.row() + 1); });
    ListView1->viewport()->installEventFilter(this);
    showSortIndicator();
}

void Form1::setDelays(int searchMs, int saveMs)
{
    m_searchTimer.setInterval(searchMs);
    m_saveDelay = saveMs;
}

// ---------------------------------------------------------------------------
// Window services

void Form1::SetStatus(const QString &text)
{
    sayStatus(text, SpokenForm::plain(text));
}

void Form1::sayStatus(const QString &shown, const QString &spoken)
{
    m_statusLabel->say(shown, spoken);
}

void Form1::showProgress(const QString &shown, const QString &spoken)
{
    constexpr qint64 kSayEveryMs = 3000;
    if (!m_progressSaid.isValid() || m_progressSaid.elapsed() >= kSayEveryMs) {
        m_progressSaid.start();
        sayStatus(shown, spoken);
    } else {
        m_statusLabel->put(shown, spoken);
    }
}

QString Form1::statusText() const
{
    return m_statusLabel->text();
}

QString Form1::spokenStatus() const
{
    return m_statusLabel->spoken();
}

void Form1::showHelp()
{
    if (!m_help)
        m_help = new HelpWindow(m_keyHelp, this);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void Form1::showMessage(const QString &text, const QString &title, Dialogs::Icon icon)
{
    if (m_ended)
        return;
    m_dialogs.message(this, text, title.isEmpty() ? Program::name() : title, icon);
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
    // At a logout the edits are kept in the journal, not asked about.
    if (m_sessionEnding) {
        event->accept();
        endSession();
        return;
    }
    if (!discardEditsConfirmed()) {
        event->ignore();
        return;
    }
    if (m_journal.began())
        m_journal.discard();
    event->accept();
    shutDown();
}

void Form1::endSession()
{
    if (m_ended)
        return;
    // Unsaved edits stay in the journal for the next start to bring back.
    if (m_history.isModified())
        m_journal.flush();
    else if (m_journal.began())
        m_journal.discard();
    shutDown();
    close();
}

void Form1::commitData()
{
    m_sessionEnding = true;
    if (m_history.isModified())
        m_journal.flush();
}

void Form1::shutDown()
{
    m_check->abandon();
    m_searchTimer.stop();
    // A load in the background stops at its next look at the progress.
    m_stopBackground.request();
    m_background.waitForFinished();
    m_engine.StopAudio();
    m_engine.ReleaseEngine();
    m_ended = true;
    emit programEnded();
}

bool Form1::discardEditsConfirmed()
{
    if (!m_history.isModified())
        return true;
    return m_dialogs.question(this, QStringLiteral("Несохранённые изменения будут потеряны. Продолжить?"),
                              Program::name());
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1 && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(event)->reason() != Qt::OtherFocusReason) {
        QFocusEvent unselected(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(Text1, &unselected);
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        if (auto *box = qobject_cast<QLineEdit *>(watched)) {
            const bool redo = keyEvent->matches(QKeySequence::Redo) || keyEvent->keyCombination() == (Qt::CTRL | Qt::Key_Y);
            if (keyEvent->matches(QKeySequence::Undo) && !box->isUndoAvailable()) {
                undoListChange();
                return true;
            }
            if (redo && !box->isRedoAvailable()) {
                redoListChange();
                return true;
            }
        }
        // Neither box consumes the key: it goes on to the box as usual.
        if (watched == Text3 && key == Qt::Key_Insert)
            Command4Click();
        else if (watched == Text3 && (key == Qt::Key_Return || key == Qt::Key_Enter))
            // With no row selected (a word brought from the reading window),
            // the boxes go in as a new entry.
            (m_list->SelectedPos() > 0 ? Command12 : Command7)->click();
        else if (watched == Text4)
            Text4KeyDown(key);
        else if (watched == ListView1 && key == Qt::Key_Delete)
            Command10->click();
    } else if (watched == ListView1->viewport()
               && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        m_viewSelectedSincePress = false;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The list and its view

void Form1::AddList(const QString &col1, const QString &col2, int sel)
{
    // Every row added is a step that can be undone; with sel 0 the selection
    // stays on the row it was on.
    const int before = m_list->SelectedPos();
    const std::uint64_t selectedRow = before > 0 ? m_list->rowId(before) : 0;
    m_history.add(col1, col2);
    if (sel == -1)
        ListView1->viewport()->repaint();
    else
        m_list->Select(before > 0 ? m_list->posOfRow(selectedRow) : 0);
}

void Form1::viewSelected(int pos)
{
    // A click, a key or a drag in the list selected a row (or none): the row
    // is loaded as a click on it loads it.
    m_viewSelectedSincePress = true;
    if (pos > 0)
        ListView1ItemClick(pos);
}

void Form1::viewClicked(int row)
{
    // A click on the row already selected loads it again; a click that
    // selected it was handled when it did.
    if (!m_viewSelectedSincePress && row == m_list->SelectedPos())
        ListView1ItemClick(row);
}

void Form1::ColumnClick(int section)
{
    // A click while a sort is under way goes on from the order asked for.
    const auto from = m_sortWanted.value_or(std::pair{m_list->SortKey(), m_list->SortOrder()});
    const auto wanted = EntryList::sortAfterClick(section + 1, from.first, from.second);
    // The header shows the order the rows stand in, until they stand in the new one.
    showSortIndicator();
    if (!wanted)
        return;
    m_sortWanted.emplace(*wanted);
    // Moves in the list are meant for the order asked for.
    ListView1->holdMoves();
    sortInBackground();
}

void Form1::sortInBackground()
{
    // One at a time: the one under way starts the next when it is done.
    if (m_sortJob.isRunning() || !m_sortWanted)
        return;
    std::shared_ptr<EntryList::Sorting> sorting;
    try {
        sorting = std::make_shared<EntryList::Sorting>(m_list->sortLater(m_sortWanted->first, m_sortWanted->second));
    } catch (const std::bad_alloc &) {
        return sortFailed(BackgroundJob::failureOf(std::current_exception()));
    }
    m_sortJob.setFuture(BackgroundJob::run([sorting] {
        EntryList::workOut(*sorting);
        return sorting;
    }));
}

void Form1::sortFailed(const QString &failure)
{
    // The rows stay in the order they stand in, and the header says so.
    sortOver();
    SetStatus(QStringLiteral("Сортировка — ошибка: %1.").arg(failure));
}

void Form1::sorted(EntryList::Sorting &sorting)
{
    if (m_ended)
        return;
    // A running check walks the rows by position, and a load or a save has
    // them: the sort waits until they are done.
    if (!isEnabled() || !Frame1->isEnabled())
        return;
    const bool asked = m_sortWanted && m_sortWanted->first == sorting.key && m_sortWanted->second == sorting.direction;
    // Not put in when another order was asked for meanwhile, or the rows
    // changed since they were taken: then it is worked out again.
    if (!asked || !m_list->applySort(sorting)) {
        sortInBackground();
        return;
    }
    // The selected row stays selected where the order took it, in sight.
    if (const int pos = m_list->SelectedPos())
        m_list->EnsureVisible(pos);
    sortOver();
}

void Form1::cancelSort()
{
    // The order under way is not put in when it comes.
    if (m_sortWanted)
        sortOver();
}

void Form1::sortOver()
{
    m_sortWanted.reset();
    showSortIndicator();
    ListView1->releaseMoves();
}

void Form1::resumeSort()
{
    if (m_sortWanted && isEnabled() && Frame1->isEnabled())
        sortInBackground();
}

void Form1::showSortIndicator()
{
    ListView1->horizontalHeader()->setSortIndicator(
        int(m_list->SortKey()),
        m_list->SortOrder() == SortDirection::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// ---------------------------------------------------------------------------
// Entry editing

void Form1::showRow(int pos)
{
    const QString word = m_list->Word(pos);
    const QString pron = UnpackPron(m_list->Pron(pos));
    // A text of millions of characters is shown cut and cannot be edited
    // here: laying it out would stop the window for seconds, and storing the
    // cut text would lose the rest.
    const qsizetype most = kBoxChars;
    m_rowTooLong = word.size() > most || pron.size() > most;
    const auto cut = [most](const QString &text) { return text.size() > most ? text.left(most) + u'…' : text; };
    Text2->setText(cut(word));
    Text3->setText(cut(pron));
    Text2->setReadOnly(m_rowTooLong);
    Text3->setReadOnly(m_rowTooLong);
    Check2->setChecked(storedPronMatchesCase(m_list->Pron(pos)));
    if (m_rowTooLong)
        SetStatus(QStringLiteral("Запись слишком длинная (%1 знаков): в полях показано её начало, изменить её "
                                 "можно только в текстовом редакторе.")
                      .arg(std::max(word.size(), pron.size())));
}

bool Form1::refusesCutRow()
{
    if (m_rowTooLong)
        SetStatus(QStringLiteral("Поля показывают только начало длинной записи: она не сохраняется из них."));
    return m_rowTooLong;
}

void Form1::sayRow(const QString &what, int pos)
{
    const QString word = m_list->Word(pos);
    const QString stored = m_list->Pron(pos);
    const QString rule = stored.endsWith(QLatin1String(" /i")) ? QStringLiteral(", без учёта регистра") : QString();
    sayStatus(QStringLiteral("%1: «%2» — «%3»%4").arg(what, word, UnpackPron(stored), rule),
              what + QStringLiteral(", ") + SpokenForm::row(word, stored));
}

void Form1::selitem(int indx)
{
    if (indx > m_list->Count() || indx <= 0)
        return;
    m_list->Select(indx);
    m_list->EnsureVisible(indx);
    // The match-case box follows the row as at a click: storing the row
    // unchanged must not change its case rule.
    showRow(indx);
    if (Check1->isChecked()) {
        m_engine.Speak(u'<' + Text2->text() + u'>');
        m_engine.Speak(u'<' + Text3->text() + u'>');
    }
}

void Form1::ListView1ItemClick(int pos)
{
    if (pos < 1 || pos > m_list->Count())
        return;
    showRow(pos);
    if (Check1->isChecked()) {
        m_engine.StopAudio();
        m_engine.Speak(u'<' + Text2->text() + u'>');
        m_engine.Speak(Text3->text());
    }
}

bool Form1::refusesEntry(const QString &word, const QString &stored, const QString &outcome)
{
    const QString problem = EntryRules::problem(word, stored);
    if (problem.isEmpty())
        return false;
    showMessage(problem + u'\n' + outcome, {}, Dialogs::Icon::Exclamation);
    return true;
}

void Form1::Command7Click()
{
    if (Text3->text().isEmpty() || Text2->text().isEmpty() || refusesCutRow())
        return;
    const QString stored = PackPron(Text2->text(), Text3->text(), Check2->isChecked());
    if (refusesEntry(Text2->text(), stored, QStringLiteral("Запись не добавлена.")))
        return;
    AddList(Text2->text(), stored, -1);
    if (const int pos = m_list->SelectedPos(); pos > 0) {
        m_list->EnsureVisible(pos);
        sayRow(QStringLiteral("Добавлено"), pos);
    }
}

void Form1::Command12Click()
{
    const int pos = m_list->SelectedPos();
    // With no row selected there is nothing to store into.
    if (pos < 1 || refusesCutRow())
        return;
    const QString stored = PackPron(Text2->text(), Text3->text(), Check2->isChecked());
    if (refusesEntry(Text2->text(), stored, QStringLiteral("Запись не изменена.")))
        return;
    m_history.store(pos, Text2->text(), stored);
    sayRow(QStringLiteral("Изменено"), pos);
    selitem(pos);
}

void Form1::Command10Click()
{
    const int pos = m_list->SelectedPos();
    if (pos < 1)
        return;
    const QString shown = QStringLiteral("Удалено: «%1»").arg(m_list->Word(pos));
    m_history.remove(pos);
    // The place in the list stays: the row that took the deleted one's
    // place, or the one before it at the end, is the current row, and the
    // boxes show it, so that a store never writes the deleted row's texts
    // over a row that is not the one shown. It is said whole: a screen
    // reader in the list reads only the word of a row that comes to stand
    // where the deleted one stood.
    const int next = std::min(pos, m_list->Count());
    if (next == 0) {
        SetStatus(shown);
        return;
    }
    m_list->Select(next);
    m_list->EnsureVisible(next);
    showRow(next);
    sayStatus(shown, SpokenForm::plain(shown) + QStringLiteral(", выбрано ")
                         + SpokenForm::row(m_list->Word(next), m_list->Pron(next)));
}

void Form1::Command9Click()
{
    Text3->setText(Text2->text());
}

void Form1::Command4Click()
{
    const QString before = Text3->text();
    insertStressMark(*Text3);
    Text3->setFocus(Qt::OtherFocusReason);
    const QString marked = Text3->text();
    if (marked == before)
        return; // the caret before the first character
    // The result, where the screen reader would read the mark as a sign or not at all.
    sayStatus(QStringLiteral("Ударение: %1").arg(accentedPron(marked)),
              SpokenForm::stress(marked) + QStringLiteral(", ") + QString(marked).remove(u'<'));
}

// ---------------------------------------------------------------------------
// Search and listening

void Form1::Text4Change()
{
    if (!m_ended)
        m_searchTimer.start();
}

void Form1::FindWord(const QString &text)
{
    const int found = WordSearch::FindWord(*m_list, text);
    selitem(found);
    // Say what was found, and when the word itself is not there, so that a
    // store does not overwrite the nearest word in its place unnoticed; an
    // earlier search's "not found" goes once it no longer holds.
    if (text.isEmpty() || m_list->Count() == 0) {
        if (!m_notFoundStatus.isEmpty() && statusText() == m_notFoundStatus)
            SetStatus(QString());
        m_notFoundStatus.clear();
        return;
    }
    const bool exact = found > 0 && m_list->Word(found).compare(text, Qt::CaseInsensitive) == 0;
    if (found == 0)
        SetStatus(QStringLiteral("Слово «%1» не найдено.").arg(text));
    else
        sayRow(exact ? QStringLiteral("Найдено") : QStringLiteral("Точного совпадения нет, ближайшее"), found);
    m_notFoundStatus = exact ? QString() : statusText();
}

void Form1::Text4KeyDown(int key)
{
    const int count = m_list->Count();
    const int pos = m_list->SelectedPos();
    // With no row selected the arrows have no row to move from.
    if (pos > 0 && pos < count && key == Qt::Key_Down) {
        selitem(pos + 1);
        Text4->setText(m_list->Word(pos + 1));
    } else if (pos > 1 && pos <= count && key == Qt::Key_Up) {
        selitem(pos - 1);
        Text4->setText(m_list->Word(pos - 1));
    }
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

void Form1::undoListChange()
{
    // Not while a check runs: it works on the rows as they stand.
    if (m_check->state() == DuplicateCheckState::Running || !isEnabled())
        return;
    if (const QString done = m_history.undo(); !done.isEmpty())
        SetStatus(done);
}

void Form1::redoListChange()
{
    if (m_check->state() == DuplicateCheckState::Running || !isEnabled())
        return;
    if (const QString done = m_history.redo(); !done.isEmpty())
        SetStatus(done);
}

void Form1::Check1Click()
{
    SetStatus(Check1->isChecked() ? QStringLiteral("Авто озвучка: включена")
                                  : QStringLiteral("Авто озвучка: выключена"));
}

void Form1::Check2Click()
{
    SetStatus(Check2->isChecked() ? QStringLiteral("Учитывать регистр: да")
                                  : QStringLiteral("Учитывать регистр: нет"));
}

void Form1::wordsEdited(const QStringList &words)
{
    for (const QString &word : words)
        m_editedKeys.insert(ExceptionsOverlay::firstWordKey(word));
    m_editedKeys.remove(QString());
    sendOverlay();
}

void Form1::sendOverlay()
{
    m_engine.setOverlay(DictionaryLookup::overlayOf(*m_list, m_editedKeys));
}

ReadingWindow &Form1::readingWindow()
{
    if (!m_reading) {
        m_reading = new ReadingWindow(m_engine, m_dialogs, this);
        connect(m_reading, &ReadingWindow::wordIsWrong, this, &Form1::bringWord);
    }
    return *m_reading;
}

void Form1::Command18Click()
{
    const bool first = !m_reading;
    ReadingWindow &reading = readingWindow();
    if (first) {
        // Beside the main window, not over it: to its right where the screen
        // has room, else below it.
        const QRect frame = frameGeometry();
        const QRect screen = this->screen()->availableGeometry();
        QPoint at(frame.right() + 1, frame.top());
        if (at.x() + reading.width() > screen.right())
            at = QPoint(frame.left(), frame.bottom() + 1);
        // On the screen all the same, over the main window if it must.
        at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - reading.width())));
        at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - reading.height())));
        reading.move(at);
    }
    reading.show();
    reading.raise();
    reading.activateWindow();
}

void Form1::rereadSentence()
{
    if (m_reading)
        m_reading->rereadSentence();
    else
        SetStatus(QStringLiteral("Нечего читать: откройте «Чтение текста» (Ctrl+T)."));
}

void Form1::bringWord(const QString &word)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (!Frame1->isEnabled() || !isEnabled()) {
        SetStatus(QStringLiteral("Слово «%1» не передано: словарь занят.").arg(word));
        return;
    }
    if (const int pos = DictionaryLookup::rowOf(*m_list, word); pos > 0) {
        selitem(pos);
        SetStatus(QStringLiteral("Слово «%1» есть в словаре: исправьте произношение и нажмите Enter; "
                                 "Shift+F4 — послушать предложение снова.")
                      .arg(word));
    } else {
        m_list->Select(0);
        Text2->setText(word);
        Text3->setText(word);
        Check2->setChecked(false);
        SetStatus(QStringLiteral("Слова «%1» нет в словаре: поставьте ударение и нажмите Enter, чтобы добавить; "
                                 "Shift+F4 — послушать предложение снова.")
                      .arg(word));
    }
    Text3->setFocus(Qt::OtherFocusReason);
    Text3->setCursorPosition(int(Text3->text().size()));
    // Told once the screen reader has taken in the window coming up and the focus.
    m_statusLabel->settle();
}

void Form1::Command11Click()
{
    m_engine.StopAudio();
    m_engine.ReleaseEngine();
    SetStatus(QStringLiteral("Голосовой движок перезапущен: словарь будет прочитан заново."));
}

void Form1::jumpTo(QWidget *w)
{
    if (w == Text4) {
        // To type a new word over the old one.
        Text4->setFocus(Qt::ShortcutFocusReason);
        Text4->selectAll();
    } else {
        // The caret stays where it was in the pronunciation box.
        w->setFocus(Qt::OtherFocusReason);
    }
}
