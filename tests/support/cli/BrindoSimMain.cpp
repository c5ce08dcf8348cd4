// brindo-sim: runs a simulated installation so that a person can point
// Tarnwell at it.
//
//   brindo-sim CONFIG.json            on a pseudo-terminal; prints its path
//   brindo-sim CONFIG.json --tcp PORT relaying raw frames on 127.0.0.1:PORT
//   ... --chime                       also a USB chime on its own pseudo-terminal
//
// Every frame received and sent is printed as hex, one per line.

#include "support/BrindoSim.h"
#include "support/SimChime.h"
#include "support/SimConfig.h"
#include "support/SimModels.h"
#include "support/SimWires.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {

// Each byte becomes two upper-case digits and the bytes are joined by single spaces, so 0x0F 0xA0
// prints as "0F A0". The zero padding keeps the columns of successive frames aligned; an empty
// frame gives an empty string.
QString Hex(const sim::Bytes &bytes)
{
    QStringList parts;
    for (std::uint8_t b : bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Exit codes: 2 for a bad command line, 1 when the configuration, the port or a pseudo-terminal
// cannot be used, otherwise what the event loop returns.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brindo-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated Brindo installation."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("config"), QStringLiteral("JSON file with the modules."));
    QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("Listen on 127.0.0.1:<port> instead of a pseudo-terminal."),
                           QStringLiteral("port"));
    parser.addOption(tcp);
    QCommandLineOption chimeOption(QStringLiteral("chime"), QStringLiteral("Also simulate a USB chime on its own pseudo-terminal."));
    parser.addOption(chimeOption);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (parser.positionalArguments().size() != 1) {
        // showHelp ends the process, so the code below can count on exactly one positional
        // argument.
        parser.showHelp(2);
    }
    QFile file(parser.positionalArguments().first());
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot read " << file.fileName() << ": " << file.errorString() << Qt::endl;
        return 1;
    }
    QString error;
    const auto modules = sim::ParseInstallationConfig(file.readAll(), &error);
    if (!modules) {
        err << file.fileName() << ": " << error << Qt::endl;
        return 1;
    }

    sim::Installation installation;
    // The loop variable is a copy on purpose: ApplyFamily changes it, and it is then moved into
    // the installation, while the parsed list stays as it was.
    for (sim::Module module : *modules) {
        sim::ApplyFamily(module); // the behaviour of the module's type, where the simulator knows it
        installation.AddModule(std::move(module));
    }

    // Declared after the installation it is built on, so it is destroyed first. It must stay in
    // this scope, because the connection has to last as long as the event loop.
    std::unique_ptr<sim::Wire> wire;
    if (parser.isSet(tcp)) {
        bool ok = false;
        const uint port = parser.value(tcp).toUInt(&ok);
        // The range is tested before the cast to quint16, which would silently turn 70000 into
        // 4464. Port 0 passes, which is why the line printed below asks the wire for its port
        // instead of repeating the argument.
        if (!ok || port > 65535) {
            err << "not a port: " << parser.value(tcp) << Qt::endl;
            return 2;
        }
        auto tcpWire = std::make_unique<sim::TcpWire>(installation, static_cast<quint16>(port));
        if (!tcpWire->IsListening()) {
            err << "cannot listen on 127.0.0.1:" << port << Qt::endl;
            return 1;
        }
        out << "tcp 127.0.0.1:" << tcpWire->Port() << Qt::endl;
        wire = std::move(tcpWire);
    } else {
        auto pty = std::make_unique<sim::PtyWire>(installation);
        if (!pty->IsOpen()) {
            err << "cannot open a pseudo-terminal: " << pty->Error() << Qt::endl;
            return 1;
        }
        out << "pty " << pty->PortName() << Qt::endl;
        wire = std::move(pty);
    }

    std::unique_ptr<sim::Chime> chime;
    if (parser.isSet(chimeOption)) {
        chime = std::make_unique<sim::Chime>();
        if (!chime->IsOpen()) {
            err << "cannot open a pseudo-terminal for the chime: " << chime->Error() << Qt::endl;
            return 1;
        }
        out << "chime " << chime->PortName() << Qt::endl;
    }

    // Print the traffic as it goes by.
    size_t received = 0, sent = 0;
    // The two counters remember how much of each list is already printed, so a tick prints only
    // what is new. Received frames come first in each tick: the order between a "<-" and a "->"
    // line within the same 50 ms is not kept. Qt::endl flushes, so a reader on a pipe sees each
    // line at once.
    QTimer printer;
    QObject::connect(&printer, &QTimer::timeout, [&] {
        for (; received < installation.Received().size(); ++received)
            out << "<- " << Hex(installation.Received()[received].frame.raw) << Qt::endl;
        for (; sent < installation.Sent().size(); ++sent)
            out << "-> " << Hex(sim::Encode(installation.Sent()[sent].frame)) << Qt::endl;
    });
    printer.start(50);
    return app.exec();
}
