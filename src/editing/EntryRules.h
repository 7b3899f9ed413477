#pragma once

#include <QString>
#include <QStringView>

/// What the dictionary file can hold: an entry that breaks these rules would
/// change or vanish at the next load, so add and store refuse it.
namespace EntryRules {

/// Empty when the row (@p word, @p pron in stored form) survives a save and a
/// load unchanged; otherwise the reason, in words for the user.
QString problem(QStringView word, QStringView pron);

} // namespace EntryRules
