#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <functional>

// "Debugger output": internal faults and traces that must not stop the
// receive path or disturb the user. Off by default; enable with
// QT_LOGGING_RULES="tarnwell.debug.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcDebugOutput)

// The one shell routine through which every timer, socket and port handler
// reports an exception it caught at its boundary (no exception may cross
// Qt's event loop). The program installs a handler that shows a message box;
// tests install one that records the message. Without a handler the message
// goes to the debugger output as a warning.
using TExceptionReporter = std::function<void(const QString &message)>;

// Installs Reporter and returns the one it replaces.
TExceptionReporter SetExceptionReporter(TExceptionReporter reporter);

// Reports E (its message text) through the installed handler. Never throws.
void ReportException(const std::exception &e) noexcept;
void ReportError(const QString &message) noexcept;

// Runs Action and reports anything it throws. For use at the boundary of a
// slot, a timer or a socket handler.
template <typename F>
void ReportExceptions(F &&action) noexcept
{
    try {
        action();
    } catch (const std::exception &e) {
        ReportException(e);
    } catch (...) {
        ReportError(QStringLiteral("Unknown exception"));
    }
}
