#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class TIntroForm;
class TMainForm;
class TPirLegendDialog;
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
// "Glossaire PIR", shown by the motion editors' help button.
extern TPirLegendDialog *PirLegendDialog;

// A window reached through a global but built only when first used, so the
// start-up builds nothing that is not shown. Its row of the start-up table
// installs the factory (and frees the window with the other windows). Any
// use of the pointer builds the window; testing the global for null does not.
class TWindowOnDemand
{
public:
    using TFactory = std::function<QWidget *()>;

    TWindowOnDemand() = default;
    TWindowOnDemand(const TWindowOnDemand &) = delete;
    TWindowOnDemand &operator=(const TWindowOnDemand &) = delete;

    // Installs the factory; empty clears the global. Returns the window the
    // factory had built, if any (its owner's to free).
    QWidget *Install(TFactory factory);
    // Puts a window built elsewhere in place (null: none), as for a plain
    // pointer; it is its owner's to free.
    TWindowOnDemand &operator=(QWidget *window);
    // The window, built now if it was not yet; null when nothing is installed.
    QWidget *Get();
    // The window if it is built, else null (builds nothing).
    QWidget *Built() const { return m_window; }

    // Testing builds nothing (also on a non-const global, where the pointer
    // conversion would otherwise be chosen).
    explicit operator bool() const { return m_window || m_factory; }
    explicit operator bool() { return m_window || m_factory; }
    operator QWidget *() { return Get(); }
    QWidget *operator->() { return Get(); }

private:
    TFactory m_factory;
    QPointer<QWidget> m_window;
    // The window came from the factory (not from an assignment).
    bool m_built = false;
};

// The bus error notice, shown while the bus is down or its buffer is full.
extern TWindowOnDemand BusErrorForm;
// The group manager, shown beside the main window.
extern TWindowOnDemand LayerSelectorForm;
// The notice on the address notation.
extern TWindowOnDemand AddressWarningDialog;
// "Détection d'un émetteur", shown by the RF receiver editor while the
// receiver learns.
extern TWindowOnDemand TransmitterDetectionForm;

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
