#pragma once

// What the dialog and command tests share besides DialogTesting.h: answers
// to the modal dialogs a command opens, given as a person would give them
// (and the flag guards of support/ScopedFlags.h, such as the address
// notation for one test).

#include "DialogTesting.h"

#include "bus/Utils.h"
#include "support/ScopedFlags.h"

#include <functional>

// Answers every dialog of type T shown while it lives with Answer, after
// Prepare has had its go at the dialog (filling fields, ticking boxes).
template <typename T>
class TAnswerDialogs
{
public:
    explicit TAnswerDialogs(int answer, std::function<void(T &)> prepare = {})
        : m_watcher([this, answer, prepare](T &dialog) {
              ++Shown;
              QTimer::singleShot(0, &dialog, [&dialog, answer, prepare] {
                  if (prepare)
                      prepare(dialog);
                  dialog.done(answer);
              });
          })
    {
    }
    int Shown = 0;

private:
    TShownWatcher<T> m_watcher;
};
