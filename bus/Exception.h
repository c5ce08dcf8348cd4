#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every failure the system raises: it carries one message text.
// User-facing messages are translated before they are put in here;
// developer messages are plain English.
class Exception : public std::exception
{
public:
    explicit Exception(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }

    const QString &Message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Frame, buffer and port faults of the bus link.
class EBusError : public Exception
{
public:
    using Exception::Exception;
};
