// The review of words with more than one pronunciation, as the window opens
// it: found off the window's thread, decided in a dialog of its own, each
// decision one step of the window's undo.

#include "Form1.h"

#include "ConflictGroups.h"
#include "ConflictReviewDialog.h"
#include "EntryList.h"
#include "EntryView.h"

#include <QApplication>
#include <QGroupBox>
#include <QTableView>

#include <algorithm>

void Form1::reviewConflicts()
{
    // Not while the check runs or the window is busy, nor twice.
    if (!Frame1->isEnabled() || !isEnabled() || m_review)
        return;
    setBusy(true);
    m_searchTimer.stop();
    // Looked through in a snapshot of the rows as they are now, and the
    // groups made there too, with the rows' identities.
    auto rows = std::make_shared<const EntryTable>(m_list->rows().snapshot());
    auto ids = std::make_shared<const std::vector<std::uint64_t>>(m_list->rowIds());
    // Rows in another order are looked through by the list's word index, when it has one.
    auto wordIndex = m_list->madeWordIndex();
    using Found = std::optional<std::vector<ConflictReview::Group>>;
    inBackground<Found>(
        QStringLiteral("Поиск слов с разными произношениями"),
        [rows, ids, wordIndex](const Progress &progress) -> Found {
            auto found = ConflictGroups::find(*rows, progress, wordIndex ? &**wordIndex : nullptr);
            if (!found)
                return std::nullopt;
            std::vector<ConflictReview::Group> groups;
            groups.reserve(found->size());
            for (ConflictGroups::Group &g : *found) {
                ConflictReview::Group group{std::move(g.word), {}};
                group.rows.reserve(g.rows.size());
                for (const std::size_t i : g.rows)
                    group.rows.push_back({(*ids)[i], rows->pron(i).toString()});
                groups.push_back(std::move(group));
            }
            return groups;
        },
        [this](Found found) {
            setBusy(false);
            if (found)
                openReview(std::move(*found));
        });
}

void Form1::openReview(std::vector<ConflictReview::Group> groups)
{
    if (groups.empty()) {
        SetStatus(QStringLiteral("Слов с разными произношениями нет."));
        showMessage(QStringLiteral("Слов с разными произношениями нет."), {}, Dialogs::Icon::Information);
        return;
    }
    auto *dialog = new ConflictReviewDialog(
        ConflictReview(std::move(groups)), m_engine,
        [this](const ConflictReview::Change &change, const QString &word) { applyReviewChange(change, word); },
        [this] { return m_history.undo(); },
        [this](const QString &text) { SetStatus(text); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Closed, it gives the focus back where it was, in a window active again.
    connect(dialog, &QDialog::finished, this, [this, focus = QPointer<QWidget>(QApplication::focusWidget())] {
        activateWindow();
        if (focus && focus->isEnabled())
            focus->setFocus(Qt::OtherFocusReason);
        else
            ListView1->setFocus(Qt::OtherFocusReason);
    });
    m_review = dialog;
    dialog->open();
}

void Form1::applyReviewChange(const ConflictReview::Change &change, const QString &word)
{
    if (!change.removed.empty()) {
        std::vector<int> positions;
        positions.reserve(change.removed.size());
        for (const std::uint64_t id : change.removed) {
            if (const int pos = m_list->posOfRow(id); pos > 0)
                positions.push_back(pos);
        }
        std::sort(positions.begin(), positions.end());
        m_history.keepOne(positions, word);
    }
    if (change.edited != 0) {
        if (const int pos = m_list->posOfRow(change.edited); pos > 0)
            m_history.store(pos, word, change.pron);
    }
}
