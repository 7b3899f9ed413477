// The window meets memory running out: a load, a header sort, a save and the
// duplicate check each tell the user, keep every row and leave the window
// usable, wherever in them a big allocation fails.

#include "Controls.h"
#include "DictGen.h"
#include "DictionaryFile.h"
#include "EntryList.h"
#include "FakeSpeechEngine.h"
#include "FailingAllocation.h"
#include "Form1.h"
#include "ScriptedDialogs.h"
#include "TestFiles.h"

#include <QDir>
#include <QHeaderView>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Controls;

namespace {

// Allocations through operator new of at least kBig bytes are counted while
// a FailingAllocation lives, as the allocations of rows are; small ones, Qt's
// own among them, pass.
constexpr std::size_t kBig = 256 * 1024;

} // namespace

class TestOutOfMemory final : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_dic;
    FakeSpeechEngine m_engine;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<Form1> m_form;

    EntryList &list() { return m_form->entryList(); }

    /// The distinct rows, which no failure may lose: a check that ends early
    /// may have removed exact repeats, nothing else.
    QSet<std::pair<QString, QString>> distinctRows()
    {
        QSet<std::pair<QString, QString>> rows;
        for (int pos = 1; pos <= list().Count(); ++pos)
            rows.insert({list().Word(pos), list().Pron(pos)});
        return rows;
    }
    std::vector<Entry> rows() { return list().rows().entries(); }
    static std::vector<std::pair<QString, QString>> sortedRows(const std::vector<Entry> &entries)
    {
        std::vector<std::pair<QString, QString>> rows;
        for (const Entry &e : entries)
            rows.emplace_back(e.word, e.pron);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    void clickHeader(int section)
    {
        QHeaderView *header = listView(*m_form)->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 20, header->height() / 2));
    }

    /// Runs @p action with each big allocation in turn failing, the first,
    /// then the second, until one runs through with none failing, and waits
    /// for @p done each time. A failure is told in Russian, leaves the rows
    /// @p same as before and the window usable; the run without one does
    /// what @p succeeded says.
    void sweep(const std::function<void()> &action, const std::function<bool()> &done,
               const std::function<bool(const std::vector<Entry> &before)> &same,
               const std::function<void()> &succeeded, const std::function<void()> &again = {})
    {
        for (int failAt = 0;; ++failAt) {
            QVERIFY2(failAt < 200, "the action never ran through");
            const std::vector<Entry> before = rows();
            m_dialogs.shown.clear();
            bool failed = false;
            {
                const FailingAllocation failing(failAt, kBig);
                action();
                QVERIFY(QTest::qWaitFor(done, 60000));
                failed = FailingAllocation::failed();
            }
            if (!failed) {
                succeeded();
                return;
            }
            const QString told = m_form->statusText() + u'\n' + m_dialogs.messages().join(u'\n');
            QVERIFY2(told.contains(QStringLiteral("не хватило памяти")),
                     qPrintable(QStringLiteral("failing allocation %1: %2").arg(failAt).arg(told)));
            QVERIFY2(same(before), qPrintable(QStringLiteral("failing allocation %1 changed the rows").arg(failAt)));
            QVERIFY(m_form->isEnabled());
            QVERIFY(groupBox(*m_form, "Frame1")->isEnabled());
            if (again)
                again();
        }
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        const QString app = m_root->filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(app));
        m_dic = m_root->filePath(QStringLiteral("exc_rus.txt"));
        QVERIFY(TestFiles::writeAll(m_dic, DictGen::generate({100000, 7, 10, 0})));
        m_dialogs = ScriptedDialogs();
        m_form = std::make_unique<Form1>(m_engine, m_dialogs, app);
        m_form->setDelays(0, 0);
        m_form->show();
        m_dialogs.files.append(m_dic);
        button(*m_form, "Command1")->click();
        button(*m_form, "Command2")->click();
        QTRY_VERIFY(m_form->isEnabled());
        QCOMPARE(list().Count(), 100000);
    }
    void cleanup() { m_form.reset(); }

    // Another dictionary loaded over the one shown: until it is in, the rows
    // shown stay.
    void load()
    {
        const QString other = m_root->filePath(QStringLiteral("other.txt"));
        QVERIFY(TestFiles::writeAll(other, DictGen::generate({120000, 8, 10, 0})));
        sweep([&] { m_form->LoadDict(other); }, [&] { return m_form->isEnabled(); },
              [&](const std::vector<Entry> &before) { return rows() == before; },
              [&] { QCOMPARE(list().Count(), 120000); });
    }

    void headerSort()
    {
        QHeaderView *header = listView(*m_form)->horizontalHeader();
        sweep([&] { clickHeader(1); },
              [&] {
                  return (header->sortIndicatorSection() == 1 && list().SortKey() == SortColumn::Pron)
                      || m_form->statusText().contains(QStringLiteral("ошибка"));
              },
              [&](const std::vector<Entry> &before) { return rows() == before && list().SortKey() == SortColumn::Word; },
              [&] {
                  QCOMPARE(list().SortKey(), SortColumn::Pron);
                  QVERIFY(list().inSortOrder());
              },
              [&] {
                  QCOMPARE(header->sortIndicatorSection(), 0);
                  m_form->SetStatus({}); // the next failure is told afresh
              });
    }

    // Saved while sorted by pronunciation, so that the save puts the rows in
    // word order for the file.
    void save()
    {
        clickHeader(1);
        QTRY_COMPARE(list().SortKey(), SortColumn::Pron);
        const QByteArray file = TestFiles::readAll(m_dic);
        sweep(
            [&] {
                m_dialogs.files.append(m_dic);
                // After a save whose reload ran out of memory the file is
                // taken as changed since the load: the user says to replace it.
                m_dialogs.answers = {true};
                button(*m_form, "Command6")->click();
            },
            [&] { return m_form->isEnabled(); },
            [&](const std::vector<Entry> &before) {
                // The file is as it was, or saved whole when only the reload after it failed.
                const QByteArray now = TestFiles::readAll(m_dic);
                return rows() == before && (now == file || sortedRows(DictionaryFile::parse(now).entries()) == sortedRows(before));
            },
            [&] {
                QVERIFY2(m_dialogs.messages().contains(QStringLiteral("Словарь успешно сохранен!")),
                         qPrintable(m_dialogs.messages().join(u'\n')));
                QVERIFY(sortedRows(DictionaryFile::parse(TestFiles::readAll(m_dic)).entries()) == sortedRows(rows()));
            },
            [&] {
                m_dialogs.files.clear();
                m_dialogs.answers.clear();
            });
    }

    void duplicateCheck()
    {
        const QSet<std::pair<QString, QString>> distinct = distinctRows();
        sweep([&] { button(*m_form, "Command5")->click(); },
              [&] { return button(*m_form, "Command5")->text() != QStringLiteral("Стоп"); },
              [&](const std::vector<Entry> &) { return distinctRows() == distinct; },
              [&] {
                  // Through to its end, or to the first word with two pronunciations.
                  const QString caption = button(*m_form, "Command5")->text();
                  QVERIFY2(caption == QStringLiteral("Проверка") || caption == QStringLiteral("Далее"),
                           qPrintable(caption));
                  QVERIFY(distinctRows() == distinct);
                  QVERIFY(list().Count() < 100000);
              });
    }
};

QTEST_MAIN(TestOutOfMemory)
#include "tst_outofmemory.moc"
