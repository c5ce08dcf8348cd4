#pragma once

// What the dialog and command tests share besides DialogTesting.h: the
// address notation for one test, and answers to the modal dialogs a command
// opens, given as a person would give them.

#include "DialogTesting.h"

#include "bus/Utils.h"

#include <functional>

// The address notation while it lives; the previous one comes back.
class TAddressNotation
{
public:
    explicit TAddressNotation(bool decimal) : m_saved(UseDecimalAddresses) { UseDecimalAddresses = decimal; }
    ~TAddressNotation() { UseDecimalAddresses = m_saved; }
    TAddressNotation(const TAddressNotation &) = delete;
    TAddressNotation &operator=(const TAddressNotation &) = delete;

private:
    bool m_saved;
};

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
