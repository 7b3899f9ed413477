// Import and export as the user reaches them in the window: the keys and the
// buttons, the dry run with its counts and conflicts heard by ear, the import
// as one undo step, files that cannot be read, and the exports of the whole
// list or the selected entry. The review dialog itself, driven by keys.

#include "Controls.h"
#include "EntryList.h"
#include "Form1.h"
#include "FreshWindow.h"
#include "ImportDialog.h"
#include "ImportPlan.h"
#include "Program.h"
#include "StatusLine.h"
#include "TestFiles.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace Controls;
using Exchange::Format;

Q_DECLARE_METATYPE(Exchange::Format)

namespace {

int indexOf(Format format)
{
    const auto &all = Exchange::formats();
    return int(std::find(all.begin(), all.end(), format) - all.begin());
}

/// What the announcements shown in @p window have told a screen reader.
QStringList announcements(const QWidget &window)
{
    QStringList told;
    for (const StatusAnnouncement *a : window.findChildren<StatusAnnouncement *>()) {
        if (!a->isHidden()) // shown, whether or not the window is
            told << a->accessibleName();
    }
    return told;
}

} // namespace

class TestImportExport final : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshWindow> m_w;

    Form1 &form() { return *m_w->form; }
    EntryList &list() { return m_w->form->entryList(); }
    QString file(const char *name) { return m_w->dir.filePath(QLatin1String(name)); }

    QStringList rows()
    {
        QStringList out;
        for (int pos = 1; pos <= list().Count(); ++pos)
            out << list().Word(pos) + u'/' + list().Pron(pos);
        return out;
    }

    /// An import of @p path in @p format through the button, waited for.
    void importFile(Format format, const QString &path)
    {
        m_w->dialogs.choices << indexOf(format);
        m_w->dialogs.files << path;
        button(form(), "Command16")->click();
        QTRY_VERIFY(form().isEnabled()); // read in the background
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_w = std::make_unique<FreshWindow>();
        QVERIFY(QTest::qWaitForWindowActive(m_w->form.get()));
        // модель, кот; кот matches letter case.
        QVERIFY(TestFiles::writeAll(file("dic.txt"), "\xEC\xEE\xE4\xE5\xEB\xFC :\t<\xEC\xEE\xE4\xE5<\xEB\xFC> /i\r\n"
                                                     "\xEA\xEE\xF2 :\t<\xEA\xEE<\xF2>\r\n"));
        QVERIFY(loadDictionary(form(), file("dic.txt")));
        QCOMPARE(list().Count(), 2);
        // The first load of a dictionary says that it made the backup beside it.
        QCOMPARE(m_w->dialogs.messages(),
                 QStringList{QStringLiteral("Создана резервная копия словаря.\n") + file("dic.bak")});
        m_w->dialogs.shown.clear();
    }
    void cleanup() { m_w.reset(); }

    // The dry run counts and lists every line; a conflict is heard A and B
    // and decided; the import is one step that Ctrl+Z takes back whole.
    void importAfterDryRunIsOneStep()
    {
        QVERIFY(TestFiles::writeAll(file("words.txt"), QStringLiteral(u"моде\u0301ль\nмо\u0301дель\nсло\u0301во\n"
                                                                       u"м\u0301ир\nǆем\nко\u0301т\n").toUtf8()));
        const QStringList loaded = rows();
        list().Select(2); // модель
        bool reviewed = false;
        m_w->dialogs.review = [&](ImportPlan &plan, const Dialogs::Listen &listen) {
            reviewed = true;
            // Nothing has changed yet.
            [&] { QCOMPARE(rows(), loaded); }();
            [&] {
                QCOMPARE(plan.count(ImportPlan::Kind::New), 1);       // слово
                QCOMPARE(plan.count(ImportPlan::Kind::Identical), 1); // модель as it is
                QCOMPARE(plan.count(ImportPlan::Kind::Conflict), 2);  // модель otherwise; кот ignoring case
                QCOMPARE(plan.notConvertible().size(), std::size_t(2));
                QCOMPARE(plan.notConvertible()[0].line, 4);
                QCOMPARE(plan.notConvertible()[1].line, 5);
                QVERIFY(plan.notConvertible()[1].reason.contains(u"Windows-1251"_qs));
                const ImportPlan::Row &conflict = plan.rows()[1];
                QCOMPARE(conflict.kind, ImportPlan::Kind::Conflict);
                m_w->engine.calls.clear();
                listen(plan.ours(1).pron);
                listen(plan.theirs(1).pron);
                QCOMPARE(m_w->engine.calls, (QStringList{u"StopAudio"_qs, u"Speak:моде<ль"_qs, u"StopAudio"_qs,
                                                         u"Speak:мо<дель"_qs}));
            }();
            plan.choose(1, ImportPlan::Choice::TakeTheirs);
            return true;
        };
        importFile(Format::Acute, file("words.txt"));
        QVERIFY(reviewed);
        QCOMPARE(rows(), (QStringList{u"кот/<ко<т>"_qs, u"модель/<мо<дель> /i"_qs, u"слово/<сло<во> /i"_qs}));
        QCOMPARE(form().statusText(), u"Импорт из «words.txt»: добавлено 1 запись, изменено 1, не перенесено 2."_qs);
        QCOMPARE(list().Word(list().SelectedPos()), u"модель"_qs);
        QVERIFY(form().isWindowModified());
        // Journaled like every change, so that a crash does not lose the import.
        const QString journal = m_w->dir.filePath(Program::journalFileName());
        QTRY_VERIFY(QString::fromUtf8(TestFiles::readAll(journal)).contains(u"+\tслово\t<сло<во> /i\n"_qs));
        QVERIFY(QString::fromUtf8(TestFiles::readAll(journal)).contains(u"+\tмодель\t<мо<дель> /i\n"_qs));

        listView(form())->setFocus();
        QTest::keyClick(listView(form()), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rows(), loaded);
        QCOMPARE(form().statusText(), u"Отменено: импорт «words.txt»"_qs);
        QVERIFY(!form().isWindowModified());
        QTest::keyClick(listView(form()), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(rows().size(), 3);
    }

    void cancelledReviewChangesNothing()
    {
        QVERIFY(TestFiles::writeAll(file("words.txt"), "слово=сл+ово\n"));
        m_w->dialogs.review = [](ImportPlan &plan, const Dialogs::Listen &) { return plan.rows().empty(); };
        const QStringList loaded = rows();
        // The key instead of the button.
        m_w->dialogs.choices << indexOf(Format::PlusBefore);
        m_w->dialogs.files << file("words.txt");
        QTest::keyClick(listView(form()), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(form().isEnabled());
        QCOMPARE(m_w->dialogs.shown.last().kind, u"review"_qs);
        QCOMPARE(rows(), loaded);
        QCOMPARE(form().statusText(), u"Импорт из «words.txt» отменён, словарь не изменён."_qs);
        QVERIFY(!form().isWindowModified());
    }

    // Nothing is imported from what cannot be read; the user is told why.
    void unreadableFilesAreReported_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << Format::Acute << u"missing.txt"_qs << QByteArray() << u"не существует"_qs;
        QTest::newRow("FIFO") << Format::Acute << u"fifo"_qs << QByteArray() << u"fifo"_qs;
        QTest::newRow("broken lexicon") << Format::Pls << u"ru.pls"_qs << QByteArray("<lexicon><lexeme>") << u"строка 1"_qs;
        QTest::newRow("binary") << Format::Exc << u"bin.txt"_qs << QByteArray("a:b\0c", 5) << u"нулевые байты"_qs;
    }
    void unreadableFilesAreReported()
    {
        QFETCH(Format, format);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = m_w->dir.filePath(name);
        if (name == u"fifo"_qs)
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (!bytes.isEmpty())
            QVERIFY(TestFiles::writeAll(path, bytes));
        const QStringList loaded = rows();
        importFile(format, path);
        QCOMPARE(m_w->dialogs.messages().size(), 1);
        QVERIFY2(m_w->dialogs.messages().last().startsWith(u"Не удалось импортировать файл.\n"_qs),
                 qPrintable(m_w->dialogs.messages().last()));
        QVERIFY2(m_w->dialogs.messages().last().contains(reason), qPrintable(m_w->dialogs.messages().last()));
        QVERIFY(!m_w->dialogs.unexpectedQuestion);
        QCOMPARE(rows(), loaded);
    }

    void importNeedsALoadedDictionary()
    {
        FreshWindow fresh;
        button(*fresh.form, "Command16")->click();
        QCOMPARE(fresh.dialogs.messages(), QStringList{u"Сначала загрузите словарь: импорт добавляет записи в него."_qs});
        QCOMPARE(fresh.dialogs.shown.size(), 1);
    }

    // The whole list or, when a row is selected and the user says so, that
    // row alone; what the format cannot carry is told, the file written.
    void exports_data()
    {
        QTest::addColumn<Format>("format");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("notes");
        QTest::newRow("whole list, acute") << Format::Acute << false << u"ко\u0301т\nмоде\u0301ль\n"_qs.toUtf8() << 1;
        QTest::newRow("selection, espeak") << Format::Espeak << true << QByteArray("модель $2\n") << 0;
        QTest::newRow("whole list, plus") << Format::PlusAfter << false << QByteArray("кот=ко+т\nмодель=моде+ль\n") << 1;
    }
    void exports()
    {
        QFETCH(Format, format);
        QFETCH(bool, selection);
        QFETCH(QByteArray, bytes);
        QFETCH(int, notes);
        list().Select(selection ? 2 : 0); // модель, after кот
        if (selection)
            m_w->dialogs.choices << 1;
        m_w->dialogs.choices << indexOf(format);
        m_w->dialogs.files << file("out");
        QTest::keyClick(listView(form()), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(form().isEnabled());
        QCOMPARE(TestFiles::readAll(file("out")), bytes);
        QCOMPARE(m_w->dialogs.messages().size(), notes);
        if (notes > 0)
            QVERIFY2(m_w->dialogs.messages().front().contains(u"«кот»: правило «учитывать регистр»"_qs),
                     qPrintable(m_w->dialogs.messages().front()));
        QVERIFY2(form().statusText().startsWith(u"Экспорт в «out»: записано "_qs), qPrintable(form().statusText()));
    }

    // A long report lists the first entries and counts the rest.
    void longExportReportIsCut()
    {
        EntryTable rows;
        for (int i = 0; i < 25; ++i)
            rows.append(QStringLiteral("слово%1").arg(i, 2, 10, QLatin1Char('0')), u"<сло<во>"_qs);
        list().Replace(rows);
        m_w->dialogs.choices << indexOf(Format::Acute);
        m_w->dialogs.files << file("out");
        button(form(), "Command17")->click();
        QTRY_VERIFY(form().isEnabled());
        QCOMPARE(m_w->dialogs.messages().size(), 1);
        const QStringList lines = m_w->dialogs.messages().front().split(u'\n');
        QCOMPARE(lines.size(), 22);
        QVERIFY2(lines.front().contains(u"не всё в этом формате переносится (25)"_qs), qPrintable(lines.front()));
        QVERIFY(lines.at(20).startsWith(u"«слово19»: "_qs));
        QCOMPARE(lines.last(), u"…и ещё 5 записей"_qs);
        QCOMPARE(TestFiles::readAll(file("out")).count('\n'), 25);
    }

    // The lexicon carries the engine's IPA for each entry, and reads back.
    void exportsALexiconWithPhonemes()
    {
        m_w->dialogs.choices << indexOf(Format::Pls);
        m_w->dialogs.files << file("ru.pls");
        button(form(), "Command17")->click();
        QTRY_VERIFY(form().isEnabled());
        const QString xml = QString::fromUtf8(TestFiles::readAll(file("ru.pls")));
        QVERIFY2(xml.contains(u"<phoneme>ipa:моде<ль</phoneme>"_qs.replace(u"<ль"_qs, u"&lt;ль"_qs)), qPrintable(xml));
        const Exchange::Imported back = Exchange::read(Format::Pls, TestFiles::readAll(file("ru.pls")));
        QCOMPARE(back.entries.size(), std::size_t(2));
    }

    void exportToAFolderIsRefused()
    {
        QDir(m_w->dir.path()).mkpath(u"folder"_qs);
        m_w->dialogs.choices << indexOf(Format::Acute);
        m_w->dialogs.files << file("folder");
        button(form(), "Command17")->click();
        QTRY_VERIFY(form().isEnabled());
        QCOMPARE(m_w->dialogs.messages().size(), 1);
        QVERIFY(m_w->dialogs.messages().front().startsWith(u"Не удалось экспортировать словарь.\n"_qs));
        QVERIFY(QFileInfo(file("folder")).isDir());
    }

    // The review from the keyboard: it opens on the first conflict; Alt+B
    // and Alt+A let it be heard, Alt+2 takes the file's, Enter imports and
    // Escape cancels.
    void reviewDialogByKeys()
    {
        const EntryTable current{{u"мама"_qs, u"<ма<ма> /i"_qs}};
        Exchange::Imported in;
        in.add(u"кот", u"<ко<т> /i", 1);
        in.add(u"мама", u"<мама<> /i", 2);
        in.notes = {{3, u"знак «+» стоит не перед гласной"_qs}};
        for (const bool accept : {true, false}) {
            ImportPlan plan(current, in);
            QStringList heard;
            QWidget window;
            ImportDialog dialog(plan, u"/tmp/слова.txt"_qs, [&](const QString &stored) { heard << stored; }, &window);
            dialog.show();
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            auto *view = dialog.findChild<QTableView *>(u"ImportRows"_qs);
            QCOMPARE(view->model()->rowCount(), 3);
            QCOMPARE(view->currentIndex().row(), 1);
            QCOMPARE(view->model()->index(1, 1).data().toString(), u"другое произношение: оставить своё"_qs);
            QCOMPARE(view->model()->index(2, 1).data().toString(), u"не переносится: знак «+» стоит не перед гласной"_qs);
            QVERIFY(dialog.findChild<QLabel *>(u"ImportSummary"_qs)->text().contains(plan.summary()));
            // A mnemonic clicks its button a moment after the key.
            QTest::keyClick(view, Qt::Key_B, Qt::AltModifier);
            QTRY_COMPARE(heard, QStringList{u"<мама<> /i"_qs});
            QTest::keyClick(view, Qt::Key_A, Qt::AltModifier);
            QTRY_COMPARE(heard, (QStringList{u"<мама<> /i"_qs, u"<ма<ма> /i"_qs}));
            QTest::keyClick(view, Qt::Key_2, Qt::AltModifier);
            QTRY_COMPARE(plan.rows()[1].choice, ImportPlan::Choice::TakeTheirs);
            QCOMPARE(view->model()->index(1, 1).data().toString(), u"другое произношение: взять из файла"_qs);
            QCOMPARE(dialog.findChild<QLabel *>(u"ImportOutcome"_qs)->text(), u"Будет добавлено записей: 1, изменено: 1."_qs);
            // A screen reader is told the decision, and reads every row in words.
            QTRY_COMPARE(announcements(window), QStringList{u"мама, другое произношение, взять из файла. "
                                                            u"Будет добавлено записей, 1, изменено, 1."_qs});
            QCOMPARE(view->model()->index(1, 4).data(Qt::AccessibleTextRole).toString(),
                     u"мама, ударение на второй слог, без учёта регистра"_qs);
            QCOMPARE(view->model()->index(2, 1).data(Qt::AccessibleTextRole).toString(),
                     u"не переносится, знак + стоит не перед гласной"_qs);
            // On a new row there is nothing to decide.
            QTest::keyClick(view, Qt::Key_Up);
            QVERIFY(!dialog.findChild<QPushButton *>(u"Choice2"_qs)->isEnabled());
            QTest::keyClick(view, accept ? Qt::Key_Return : Qt::Key_Escape);
            QCOMPARE(dialog.result(), accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
    }
};

QTEST_MAIN(TestImportExport)
#include "tst_importexport.moc"
