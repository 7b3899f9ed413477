/*
 * Looks up a form's child widgets by object name and type, always through find(), so a wrong name
 * or type stops the program at the lookup instead of handing back a null pointer.
 */
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

/// The window's controls, found by their object names as a user's tools
/// (and the screen reader) see them.
namespace Controls {

template<typename T>
T *find(const QWidget &form, const char *name)
{
    // The search covers nested children too, and a widget with this name but another type does not
    // count as found.
    T *const w = form.findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no control %s of that kind", name);
    // Not null here, since qFatal ends the program; the form's widget tree keeps ownership.
    return w;
}

inline QToolButton *button(const QWidget &form, const char *name)
{
    return find<QToolButton>(form, name);
}
inline QLineEdit *textBox(const QWidget &form, const char *name)
{
    return find<QLineEdit>(form, name);
}
inline QCheckBox *checkBox(const QWidget &form, const char *name)
{
    return find<QCheckBox>(form, name);
}
inline QGroupBox *groupBox(const QWidget &form, const char *name)
{
    return find<QGroupBox>(form, name);
}
inline QTableView *listView(const QWidget &form)
{
    return find<QTableView>(form, "ListView1");
}
inline QStatusBar *statusBar(const QWidget &form)
{
    return find<QStatusBar>(form, "StatusBar1");
}
inline QLabel *picture(const QWidget &form, const char *name)
{
    return find<QLabel>(form, name);
}

} // namespace Controls
