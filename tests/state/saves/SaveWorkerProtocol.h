#pragma once

#include <QByteArray>

// Logo bytes for save n of the save worker: a header with n, then filler whose size varies, so a
// file cut short or mixed from two saves never passes for a whole one.
inline QByteArray logoBytesFor(qint64 n)
{
    QByteArray bytes = "LOGO " + QByteArray::number(n) + ' ';
    bytes += QByteArray(int(100 + (n * 7919) % 40000), char('a' + n % 26));
    return bytes;
}
