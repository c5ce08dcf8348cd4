#pragma once

#include <QStringList>
#include <memory>

class TModule;
class TModules;
class TPacket;

// The bus engine: joins one bus connection to one set of modules. It owns the
// module list and the log of module load warnings. Receive dispatch, scan,
// detection, clock and address assignment build on it.
class TBrindo
{
public:
    TBrindo();
    virtual ~TBrindo();
    TBrindo(const TBrindo &) = delete;
    TBrindo &operator=(const TBrindo &) = delete;

    TModules &Modules() { return *m_modules; }
    const TModules &Modules() const { return *m_modules; }

    QStringList &Log() { return m_log; }
    void AddLog(const QString &line) { m_log.append(line); }

    // Called by the module list when a module joins it (before it is sorted in).
    virtual void AttachModule(TModule *module);
    // Called by the module list before a module leaves it.
    virtual void DoModuleRemoved(TModule *module);
    // A module answered a detection; marks it detected.
    virtual void DoModuleDetected(TModule *module, bool isNew);
    // Sends a frame on behalf of a module; the caller keeps the packet.
    virtual void SendPacket(const TPacket &packet);

private:
    QStringList m_log;
    std::unique_ptr<TModules> m_modules;
};
