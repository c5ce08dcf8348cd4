#pragma once

// No datagram of the window tests leaves the loopback: the test program
// replaces the C library's sendto and sendmsg. A datagram addressed to
// 127.0.0.0/8 or ::1 (or sent on a connected socket) goes out as usual; one
// addressed anywhere else is kept back, reported as sent to the caller, and
// noted here. At the end of the run any noted datagram fails the run.

#include <QStringList>

namespace loopback {

// "address:port" of each datagram kept back since the last Clear, in order.
QStringList KeptBack();
void ClearKeptBack();
// While set, datagrams to the loopback are kept back too (to check the guard).
void KeepBackEverything(bool on);

} // namespace loopback
