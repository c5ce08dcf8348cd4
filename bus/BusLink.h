#pragma once

#include "bus/ConnectionMethod.h"

#include <QString>
#include <memory>

class TCustomBus;

// Everything needed to build one bus link, whichever window asks for it (the
// connection wizard from its fields, quick connect from the project's stored
// connection). Method picks the transport; the other fields belong to it:
//   cnDirectCable and the other cables    SerialPort
//   cnNetwork                            Host, Port
//   cnNetworkBrindo                      Host, Port, ServerName, Greeting
//   cnDomary                             Host, Port, UserName, Password
struct TBusLinkRequest
{
    TConnectionMethod Method = cnDirectCable;
    QString SerialPort;
    QString Host;
    int Port = 0;
    QString ServerName;
    QString Greeting;
    QString UserName;
    QString Password;
};

// The transport of Request, not yet opened.
std::unique_ptr<TCustomBus> CreateBusLink(const TBusLinkRequest &request);
