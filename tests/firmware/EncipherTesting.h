#pragma once

// A firmware image text enciphered as the Firmcrate library carries it.

#include "bus/Crypt32.h"

#include <QBuffer>
#include <QByteArray>
#include <string>

inline QByteArray EncipherImageText(const std::string &text, const QByteArray &passPhrase)
{
    QByteArray plain = QByteArray::fromStdString(text);
    QBuffer input(&plain);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    TCrypt32().CryptStream(input, output, false, passPhrase);
    return out;
}
