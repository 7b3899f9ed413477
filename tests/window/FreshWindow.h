#pragma once

#include "FakeSpeechEngine.h"
#include "Form1.h"
#include "ScriptedDialogs.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

/// Loads @p path into @p form as the program loads a dictionary, and waits
/// for the load to end: true once the window is usable again.
inline bool loadDictionary(Form1 &form, const QString &path)
{
    form.LoadDict(path);
    return QTest::qWaitFor([&form] { return form.isEnabled(); }, 60000);
}

/// A new window with the fake engine and scripted dialogs, its program folder
/// a temporary one; shown, as the program shows it.
struct FreshWindow
{
    FreshWindow()
        : form(std::make_unique<Form1>(engine, dialogs, dir.path()))
    {
        form->show();
    }

    QTemporaryDir dir;
    FakeSpeechEngine engine;
    ScriptedDialogs dialogs;
    std::unique_ptr<Form1> form;
};
