/*
 * Routes error messages to one replaceable handler, or to the log when none is installed, and
 * keeps exceptions from leaving the reporting functions.
 */
#include "bus/Diagnostics.h"

#include "bus/Exception.h"

#include <utility>

Q_LOGGING_CATEGORY(lcDebugOutput, "tarnwell.debug", QtWarningMsg)

namespace {

// A function-local static is built on first use, so a handler can be installed even during static
// initialisation.
TExceptionReporter &Reporter()
{
    static TExceptionReporter reporter;
    return reporter;
}

} // namespace

TExceptionReporter SetExceptionReporter(TExceptionReporter reporter)
{
    return std::exchange(Reporter(), std::move(reporter));
}

void ReportError(const QString &message) noexcept
{
    try {
        if (Reporter())
            Reporter()(message);
        else
            qCWarning(lcDebugOutput).noquote() << message;
    } catch (...) {
        qCWarning(lcDebugOutput) << "The exception reporter raised while reporting" << message;
    }
}

void ReportException(const std::exception &e) noexcept
{
    try {
        // Other exceptions carry only bytes, which are read as UTF-8.
        if (auto *own = dynamic_cast<const Exception *>(&e))
            ReportError(own->Message());
        else
            ReportError(QString::fromUtf8(e.what()));
    } catch (...) {
    }
}
