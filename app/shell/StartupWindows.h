#pragma once

#include "app/shell/ProgramWindows.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QObject;

// One row of the start-up table.
struct TStartupWindow
{
    const char *ClassName;
    // Creates the object (empty: not built yet, nothing is created).
    std::function<QObject *()> Create;
    // Stores the object in its global (null to clear it); empty for a window
    // nothing else reaches.
    std::function<void(QObject *)> Store;
};

// The packet monitor belongs to the bus tools, a layer above these windows:
// the program installs its factory (InstallPacketMonitor) before the table
// is built. Its row calls the factory right after the main window's first
// paint (until then LoggingForm is empty). Empty: the row creates nothing.
// Returns the factory it replaces.
using TLoggingFormFactory = std::function<QWidget *()>;
TLoggingFormFactory SetLoggingFormFactory(TLoggingFormFactory factory);

// The thirteen rows in creation order: the data module, the main window, the
// intro, the packet monitor, then the shared dialogs.
std::vector<TStartupWindow> StartupWindowTable();

// Owns what the start-up table created and frees it in the reverse order:
// the main window (with the project) after every other window, the data
// module last.
class TStartupWindows
{
public:
    explicit TStartupWindows(std::vector<TStartupWindow> table = StartupWindowTable());
    ~TStartupWindows();
    TStartupWindows(const TStartupWindows &) = delete;
    TStartupWindows &operator=(const TStartupWindows &) = delete;

    // Creates every row with a factory, in order. When one raises, what was
    // created is freed again and the error goes to the caller.
    void Create();
    // Frees everything, newest first, and clears the globals.
    void Destroy();
    // The class names created, in order (a window built on first use counts
    // once its row is set up).
    QStringList Created() const;

private:
    struct TCreated
    {
        const TStartupWindow *Row;
        std::unique_ptr<QObject> Object;
    };
    std::vector<TStartupWindow> m_table;
    std::vector<TCreated> m_created;
};

// The end of the program once the message loop has returned: the windows
// (and with the main window the project), then the version information, the
// unit finalisations (catalogues) and last the settings.
void ShutdownProgram(TStartupWindows &windows);

// What ShutdownProgram runs right after the windows, before the version
// information and the unit finalisations: the firmware catalogue stops its
// loader and removes itself there. Installs Step (empty: none) and returns
// the one it replaces.
std::function<void()> SetFirmwareShutdown(std::function<void()> step);
