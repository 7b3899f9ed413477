#pragma once

class QCoreApplication;

/// Installs Qt's own Russian translation (qtbase_ru.qm from Qt's translations
/// folder) into @p app whatever the locale, so that the file dialogs, the text
/// boxes' menus and the standard buttons speak the program's language; the
/// default locale becomes Russian, for the sizes, dates and file types there.
/// False when the translation is not installed on this machine.
bool installQtRussianTranslation(QCoreApplication &app);
