#pragma once

#include "FakeSpeechEngine.h"
#include "Form1.h"
#include "ScriptedDialogs.h"

#include <QTemporaryDir>

#include <memory>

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
