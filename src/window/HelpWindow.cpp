/*
 * Builds the editor's help as a single HTML text and shows it in a dialog. The fixed wording sits
 * in constant tables, while the keys of the editor's commands come in from the caller, so both
 * meet only when html() runs. The constructor loads that HTML into a read-only text view once, and
 * nothing refreshes it later. From then on the show and hide events do the work: showing puts the
 * caret at the top and the focus in the text, and hiding hands activation back to the parent
 * window.
 */
#include "HelpWindow.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

using Line = HelpWindow::Line;

// The keys that act only inside one control, after the commands' keys.
const QList<Line> kControlKeys{
    {"Insert в поле произношения", "поставить знак ударения «<» у курсора"},
    {"Enter в поле произношения", "сохранить изменения в выделенном слове (кнопка «ab»); если слово не "
                                  "выделено, добавить поля как новую запись"},
    {"Delete в списке", "удалить выделенное слово (красный крестик)"},
    {"Стрелки вверх и вниз в поле поиска", "перейти к соседнему слову списка"},
    {"Enter в поле поиска", "произнести текст поиска"},
    {"Tab, Shift+Tab", "перейти к следующему или предыдущему элементу окна"},
};

// The keys of the import's dry run.
const QList<Line> kImportKeys{
    {"Alt+A, Alt+B", "прослушать произношение из словаря (A) и из файла (B)"},
    {"Alt+1", "оставить своё произношение"},
    {"Alt+2", "взять произношение из файла"},
    {"Alt+3", "оставить оба"},
    {"Enter", "импортировать, как решено"},
    {"Esc", "отказаться от импорта; словарь не меняется"},
};

// The keys of the review that Shift+F7 opens.
const QList<Line> kReviewKeys{
    {"1 … 9", "прослушать это произношение"},
    {"0", "прослушать все по очереди"},
    {"F5", "прослушать выделенное (в поле правки — введённое там)"},
    {"Enter", "оставить выделенное, удалить остальные строки слова"},
    {"Ctrl+Enter", "оставить все"},
    {"F2", "исправить выделенное в поле ниже; Enter сохраняет, Insert ставит ударение, Esc возвращает"},
    {"Ctrl+Z", "отменить последнее решение или правку, и в списке тоже"},
    {"Page Down, Page Up", "следующее или предыдущее слово"},
    {"Esc", "закрыть пересмотр"},
};

// The keys of the reading window that Ctrl+T opens.
const QList<Line> kReadingKeys{
    {"F5", "читать с курсора через словарь («Читать»); на паузе — продолжить"},
    {"Esc", "остановить чтение («Стоп»); курсор остаётся у последнего услышанного слова"},
    {"F6", "пауза или продолжение с того слова, где была пауза («Пауза», «Продолжить»)"},
    {"Alt+Up, Alt+Down", "читать с предыдущего или следующего предложения («Назад», «Вперёд»)"},
    {"F4", "это слово читается неверно: остановить речь и открыть слово в главном окне («Неверно»)"},
    {"Shift+F4", "прочитать предложение с этим словом ещё раз со словарём, как он есть сейчас («Ещё раз»)"},
    {"Ctrl+O", "открыть текстовый файл («Открыть…»)"},
};

// Both strings are plain UTF-8 text, not HTML: html() escapes them when it builds the list, so a
// tag written here would appear literally in the help.
struct Button
{
    const char *name;
    const char *what;
};

// html() walks this array in order, so the order here is the order of the list on screen, and a
// new entry needs no other change to appear. The names are set between «» there and must not bring
// their own quotes.
const Button kButtons[] = {
    {"Кнопка с папкой справа от пути", "выбор файла exc_rus.txt; выбранный путь запоминается."},
    {"Загрузить", "копирует словарь в папку программы (рабочая копия и exc_rus.bak), при первой загрузке делает "
                  "резервную копию рядом со словарём и показывает его в списке."},
    {"Сохранить", "записывает словарь по алфавиту, перезапускает голосовой движок и кладёт файл туда, куда вы "
                  "укажете; файл под другим именем становится словарём программы."},
    {"Проверить", "удаляет точные повторы и останавливается на слове с двумя разными произношениями, "
                  "называя их; следующее нажатие продолжает, а в конце проверка говорит, сколько таких слов "
                  "осталось."},
    {"Обновить", "перезапускает голосовой движок, чтобы он прочитал сохранённый словарь."},
    {"Авто озвучка", "при выборе слова произносит его и его произношение."},
    {"Громкоговоритель у поля поиска", "произносит текст поиска с загруженным словарём."},
    {"Плюс у поля поиска", "копирует текст поиска в поля слова и произношения, чтобы начать новую запись."},
    {"--->", "копирует слово в поле произношения."},
    {"<", "ставит знак ударения у курсора или в начале выделения."},
    {"Импорт", "добавляет записи из другого словаря, текста с ударениями, строк eSpeak NG или лексикона PLS; "
               "сначала показывает, что в файле новое, что совпадает, что расходится и что не переносится."},
    {"Экспорт", "записывает весь словарь или выделенную запись в одном из этих видов."},
    {"Учитывать регистр", "различать заглавные и строчные буквы в этом слове."},
    {"Зелёный плюс", "добавляет слово и произношение как новую запись на её место в порядке списка."},
    {"ab", "сохраняет изменения в выделенном слове."},
    {"Красный крестик", "удаляет выделенное слово."},
    {"Чтение текста", "открывает окно, где любой текст читается через словарь, а слово, которое звучит "
                      "сейчас, подсвечено; неверное слово клавишей F4 попадает в главное окно."},
    {"Громкоговоритель под словом", "произносит слово как написано, без словарей."},
    {"Громкоговоритель под произношением", "произносит введённое произношение."},
};

// Decodes before escaping, because the literals hold Cyrillic in UTF-8. The escaping matters for
// the button named "<": it becomes "&lt;", where a bare "<" could be taken for the start of a tag.
QString escaped(const char *text)
{
    return QString::fromUtf8(text).toHtmlEscaped();
}

/// A table of keys and what they do, headed by @p heading.
QString keyTable(const QString &heading, const QList<Line> &lines)
{
    // The "%" in the width is followed by a quote and not by a digit, so arg() leaves it alone and
    // fills only %1. The heading goes in unescaped, unlike the cells below, so it has to be valid
    // HTML already.
    QString out = QStringLiteral("<h2>%1</h2><table border=\"1\" cellpadding=\"3\">"
                                 "<tr><th width=\"35%\">Клавиши</th><th>Что делают</th></tr>")
                      .arg(heading);
    // Both cells are filled by one arg() call, which replaces %1 and %2 in a single pass. With two
    // chained calls, a "%2" inside the text of the keys would be replaced as well.
    for (const Line &k : lines)
        out += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(k.keys.toHtmlEscaped(), k.what.toHtmlEscaped());
    return out + QStringLiteral("</table>");
}

} // namespace

// Needs no window, being static, and depends on nothing but its argument and the tables above. The
// pieces are appended in reading order, which is also the order in which a screen reader meets
// them.
QString HelpWindow::html(const QList<Line> &commandKeys)
{
    QString out = QStringLiteral("<h1>Редактор словаря ударений</h1>"
                                 "<p>Найдите слово, которое движок читает неправильно, поставьте ударение, "
                                 "прослушайте и сохраните словарь. Звёздочка в заголовке окна означает, что "
                                 "в списке есть несохранённые изменения.</p>");
    // The sum is a new list, so the caller's keys stay as they were, and both groups share one
    // table with the command keys on top.
    out += keyTable(QStringLiteral("Клавиши"), commandKeys + kControlKeys);
    out += QStringLiteral("<p>В поле ввода Ctrl+Z сначала отменяет набранное в нём; когда отменять "
                          "в поле нечего, те же клавиши отменяют изменения списка.</p>");
    out += keyTable(QStringLiteral("Пересмотр слов с несколькими произношениями (Shift+F7)"), kReviewKeys);
    out += keyTable(QStringLiteral("Проверка перед импортом (Ctrl+Shift+I)"), kImportKeys);
    out += keyTable(QStringLiteral("Чтение текста (Ctrl+T)"), kReadingKeys);
    out += QStringLiteral("<p>Вставьте текст или откройте файл .txt (UTF-8 или Windows-1251) и нажмите F5. "
                          "Услышав неверное слово, нажмите F4: слово откроется в главном окне — выделенной "
                          "записью или новой, ещё не добавленной. Исправьте произношение, нажмите Enter, затем "
                          "Shift+F4: предложение прозвучит с исправлением ещё до сохранения словаря.</p>");
    out += QStringLiteral("<h2>Кнопки</h2><ul>");
    // Opened by the <ul> above and closed by the </ul> below; each pass adds one complete item, so
    // entries can be added or dropped without touching the markup around them.
    for (const Button &b : kButtons)
        out += QStringLiteral("<li>«%1»: %2</li>").arg(escaped(b.name), escaped(b.what));
    out += QStringLiteral("</ul><p>Закрыть справку: Esc.</p>");
    return out;
}

HelpWindow::HelpWindow(const QList<Line> &commandKeys, QWidget *parent)
    : QDialog(parent)
    , m_text(new QTextEdit(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Справка — Редактор словаря ударений"));
    resize(560, 480);
    m_text->setObjectName(QStringLiteral("HelpText"));
    m_text->setAccessibleName(QStringLiteral("Справка"));
    // Takes a snapshot of the keys: a shortcut changed after construction is not seen here until a
    // new window is built.
    m_text->setHtml(html(commandKeys));
    // A read-only text with a caret that the arrows move, which a screen
    // reader reads as a document, line by line; Tab goes on to the button.
    m_text->setReadOnly(true);
    // Has to follow setReadOnly(), which replaces the interaction flags with its own set that
    // lacks the keyboard. In the reverse order the caret could no longer be moved with the arrows.
    m_text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_text->setTabChangesFocus(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it takes the same way out as Esc: reject() hides
    // the dialog, and that leads to hideEvent().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
}

// Runs for every way of closing, since each of them hides the window. The base class goes first,
// and the parent is tested because the constructor allows a window without one.
void HelpWindow::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Back to the editor, with its focus where it was, whatever the desktop
    // activates next.
    if (parentWidget())
        parentWidget()->activateWindow();
}

void HelpWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Done at each showing and not in the constructor, so a window that is closed and shown again
    // starts from the top, with no selection left from the last reading.
    m_text->moveCursor(QTextCursor::Start);
    m_text->setFocus(Qt::OtherFocusReason);
}
