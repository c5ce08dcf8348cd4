#pragma once

#include <functional>

class QWidget;
class TIntroForm;
class TMainForm;
class TStatusDialog;

// The windows and the data module the program creates at start-up, after the
// settings and the catalogues and before the message loop, each kept in its
// global until the end. Windows of other parts of the program are filled in
// here as they come; until then their factory is empty (and they have no
// global).
extern TMainForm *MainForm;
extern TIntroForm *IntroForm;
// The packet monitor, docked into the main window's journal page; it lists
// addresses too, so it implements IPacketLogView.
extern QWidget *LoggingForm;
extern TStatusDialog *StatusDialog;
extern QWidget *BusErrorForm;
extern QWidget *LayerSelectorForm;
extern QWidget *AddressWarningDialog;

// What the main window asks of the packet monitor.
class IPacketLogView
{
public:
    virtual ~IPacketLogView() = default;
    // Lists the packets again, for instance in the other address notation.
    virtual void RefreshLog() = 0;
};

// How the main window docks the packet monitor into its "Journal" tab and
// floats it (the monitor lives in the bus tools, above these windows).
class IDockableMonitor
{
public:
    virtual ~IDockableMonitor() = default;
    // The tab page that hosts the docked monitor.
    virtual void SetDockSheet(QWidget *sheet) = 0;
    virtual void Dock() = 0;
    virtual void Undock() = 0;
    virtual bool IsFloating() const = 0;
    // Called when the floating monitor docks itself back (its close box).
    virtual void SetDockedBackHandler(std::function<void()> handler) = 0;
};
