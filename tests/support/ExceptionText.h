#pragma once

#include "bus/Exception.h"

#include <QString>
#include <functional>

// The message of the exception an action raises, or "<no exception>".
inline QString ExceptionText(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.Message();
    }
    return QStringLiteral("<no exception>");
}
