/*
 * Holds the schedule lists of the panel and controller modules and settles who frees what in them.
 * Timer steps sit in a list of raw pointers that may or may not own them, while zone and sensor
 * programs belong to their collections. Each program takes its starting bus address from the
 * controller behind its owner. A sensor program also listens for the end of its sensor module, and
 * that notice leads back into the collection, which removes and destroys the program.
 */
#include "core/TimerSteps.h"

#include "bus/Exception.h"
#include "core/Module.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

[[noreturn]] void IndexError(int index)
{
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Without a module the result is 0xFF, the address that IsLocal counts as the controller itself.
std::uint8_t MainAddressOf(const TModule *module)
{
    return module ? module->GetMainAddress() : 0xFF;
}

} // namespace

// Timer steps

TTimerStep::TTimerStep(TModule *module) : m_module(module)
{
    Reset();
}

void TTimerStep::Reset()
{
    Recurrence = tsNever;
    Buttons = 0;
    Time = QTime(0, 0);
}

TTimerSteps::TTimerSteps(bool ownsObjects) : m_ownsObjects(ownsObjects)
{
}

TTimerSteps::~TTimerSteps()
{
    // In a non-owning list the steps handed over with their ownership are freed by m_handedOver,
    // so deleting through m_items as well would free them twice.
    if (m_ownsObjects)
        for (TTimerStep *step : m_items)
            delete step;
}

TTimerStep *TTimerSteps::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        IndexError(index);
    return m_items[static_cast<size_t>(index)];
}

TTimerStep *TTimerSteps::Add(TTimerStep *step)
{
    m_items.push_back(step);
    return step;
}

TTimerStep *TTimerSteps::Add(std::unique_ptr<TTimerStep> step)
{
    if (!m_ownsObjects) {
        // Stored with its owner first: if the append to m_items then throws, the step still has an
        // owner.
        m_handedOver.push_back(std::move(step));
        return Add(m_handedOver.back().get());
    }
    // Room first, so that a failed append cannot lose the step.
    m_items.reserve(m_items.size() + 1);
    return Add(step.release());
}

void TTimerSteps::ResetAll()
{
    for (TTimerStep *step : m_items)
        step->Reset();
}

// Backlight timers

void TSimpleBacklightTimer::Init(int hour, int minute, TBacklight value)
{
    Time = QTime(hour, minute, 0);
    Value = value;
}

void TBacklightTimer::Init(int hour, int minute, int value)
{
    Time = QTime(hour, minute, 0);
    Value = value;
}

// Zone programs

TZoneProgram::TZoneProgram(TZonePrograms *owner)
    : Location(MainAddressOf(owner ? owner->GetController() : nullptr)), m_owner(owner)
{
}

TZonePrograms::TZonePrograms(TModule *controller) : m_controller(controller)
{
    // m_controller is already set here, and each new zone reads it through this pointer to get its
    // Location.
    for (int i = 0; i < ZoneCount; ++i)
        m_items.push_back(std::make_unique<TZoneProgram>(this));
}

TZoneProgram *TZonePrograms::GetItem(int index) const
{
    if (index < 0 || index >= ZoneCount)
        IndexError(index);
    return m_items[static_cast<size_t>(index)].get();
}

void TZonePrograms::Reset()
{
    for (int i = 0; i < ZoneCount; ++i) {
        TZoneProgram *zone = m_items[static_cast<size_t>(i)].get();
        zone->Steps().Clear();
        zone->Name = i == 0 ? QCoreApplication::translate("TZonePrograms", "Toutes les zones")
                            : QCoreApplication::translate("TZonePrograms", "Zone %1").arg(i);
    }
}

// Sensor programs

TSensorProgram::TSensorProgram(TSensorPrograms *owner)
    : Location(MainAddressOf(owner ? owner->GetController() : nullptr)), m_owner(owner)
{
}

TSensorProgram::~TSensorProgram()
{
    // Unregisters the listener, whose captured pointer would otherwise dangle once the program is
    // gone.
    SetSensor(nullptr);
}

void TSensorProgram::SetSensor(TModule *module)
{
    if (m_sensor)
        m_sensor->RemoveFreeListener(this);
    m_sensor = module;
    if (m_sensor) {
        // The program is the listener's key, so the previous sensor has to be unregistered before
        // this one is stored.
        m_sensor->AddFreeListener(this, [this](TModule *) {
            // The sensor is going: the controller's list drops this program.
            m_sensor = nullptr;
            // m_sensor is already null, so the destructor that Remove sets off does not call back
            // into the dying module. Remove may destroy this program, so nothing may touch its
            // members afterwards.
            if (m_owner)
                m_owner->Remove(this);
        });
    }
}

bool TSensorProgram::IsLocal() const
{
    const TModule *controller = m_owner ? m_owner->GetController() : nullptr;
    return Location == 0xFF || (controller && Location == controller->GetMainAddress());
}

TSensorPrograms::TSensorPrograms(TModule *controller, int maxCount)
    : m_controller(controller), m_maxCount(maxCount)
{
}

TSensorPrograms::~TSensorPrograms()
{
    Clear();
}

TSensorProgram *TSensorPrograms::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        IndexError(index);
    return m_items[static_cast<size_t>(index)].get();
}

TSensorProgram *TSensorPrograms::FindBySensor(const TModule *module) const
{
    // A null module matches the first program without a sensor, so FindOrCreate with null reuses
    // such a program before it adds one.
    for (const auto &program : m_items)
        if (program->GetSensor() == module)
            return program.get();
    return nullptr;
}

TSensorProgram *TSensorPrograms::FindOrCreate(TModule *module)
{
    if (TSensorProgram *program = FindBySensor(module))
        return program;
    TSensorProgram *program = Add();
    program->SetSensor(module);
    return program;
}

TSensorProgram *TSensorPrograms::Add()
{
    m_items.push_back(std::make_unique<TSensorProgram>(this));
    return m_items.back().get();
}

void TSensorPrograms::Remove(TSensorProgram *program)
{
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [program](const auto &item) { return item.get() == program; });
    if (it == m_items.end())
        return;
    // Out of the list before it is freed.
    std::unique_ptr<TSensorProgram> removed = std::move(*it);
    m_items.erase(it);
    // The erased program no longer counts in the list here, but it stays alive until removed goes
    // out of scope at the end, after which the caller's pointer is invalid.
    m_kept.ForgetReleased();
}

void TSensorPrograms::Clear()
{
    m_kept.Clear();
    // The programs are destroyed at the end of the function, when the list already reads as empty.
    std::vector<std::unique_ptr<TSensorProgram>> removed = std::move(m_items);
    m_items.clear();
}
