#include "ScreenReaderRoles.h"

#include "LineEditAccessible.h"
#include "StatusLine.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLineEdit>

namespace {

/// The status line read in words.
class AccessibleStatusLine final : public QAccessibleWidget
{
public:
    explicit AccessibleStatusLine(StatusLine *line)
        : QAccessibleWidget(line, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const StatusLine *>(widget())->spoken();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *roles(const QString &className, QObject *object)
{
    if (auto *line = qobject_cast<StatusLine *>(object))
        return new AccessibleStatusLine(line);
    if (auto *announcement = qobject_cast<StatusAnnouncement *>(object))
        return new QAccessibleWidget(announcement, QAccessible::Notification);
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return new LineEditAccessible(edit);
    if (className == QLatin1String("Form1"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void installScreenReaderRoles()
{
    static const bool installed = [] {
        // Qt puts in its own factory for its widgets on the first question
        // about one; ours goes in after it, to be asked first.
        QAccessible::queryAccessibleInterface(qApp);
        QAccessible::installFactory(roles);
        return true;
    }();
    Q_UNUSED(installed);
}
