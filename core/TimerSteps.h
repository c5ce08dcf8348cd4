#pragma once

// Schedule objects of the older display and controller modules: the timer
// steps of the push-button panel with display (at a time, on chosen days,
// press a set of buttons), the backlight timers, and the temperature
// controller's programs per heating zone and per remote sensor. The models
// decode and encode them.

#include "core/Enums.h"
#include "core/KeptRecords.h"
#include "core/ProgramSteps.h"

#include <QString>
#include <QTime>
#include <cstdint>
#include <memory>
#include <vector>

class TModule;

class TTimerStep
{
public:
    // Module: the panel that owns the step (not owned). Starts reset.
    explicit TTimerStep(TModule *module);

    TModule *GetModule() const { return m_module; }
    // Off at tsNever, with no buttons, at 00:00.
    void Reset();

    TTimerStepRecurrence Recurrence = tsNever;
    // Bit n stands for button n + 1.
    std::uint8_t Buttons = 0;
    QTime Time{0, 0};

private:
    TModule *m_module;
};

class TTimerSteps
{
public:
    explicit TTimerSteps(bool ownsObjects);
    ~TTimerSteps();
    TTimerSteps(const TTimerSteps &) = delete;
    TTimerSteps &operator=(const TTimerSteps &) = delete;

    // Raises an Exception for an index outside the list.
    TTimerStep *GetItem(int index) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Appends the step (an owning list takes it over) and returns it.
    TTimerStep *Add(TTimerStep *step);
    // Appends a step handed over with its ownership: the list frees it
    // with itself, even when it does not own the steps given by pointer.
    TTimerStep *Add(std::unique_ptr<TTimerStep> step);
    void ResetAll();

private:
    bool m_ownsObjects;
    std::vector<TTimerStep *> m_items;
    // Steps a non-owning list was handed with their ownership.
    std::vector<std::unique_ptr<TTimerStep>> m_handedOver;
};

// From Time on, the display backlight takes Value.
class TSimpleBacklightTimer
{
public:
    void Init(int hour, int minute, TBacklight value);

    QTime Time{0, 0};
    TBacklight Value = blOff;
};

class TBacklightTimer
{
public:
    void Init(int hour, int minute, int value);

    QTime Time{0, 0};
    // A level, such as a contrast value.
    int Value = 0;
};

class TZonePrograms;
class TSensorPrograms;

// Thermostat steps of one heating zone of the temperature controller.
class TZoneProgram
{
public:
    static constexpr int StepCapacity = 31;

    explicit TZoneProgram(TZonePrograms *owner);

    TZonePrograms *GetOwner() const { return m_owner; }
    QString Name;
    // Bus address of the module that holds the zone's steps.
    std::uint8_t Location;
    TProgramSteps &Steps() { return m_steps; }
    const TProgramSteps &Steps() const { return m_steps; }

private:
    TZonePrograms *m_owner;
    TProgramSteps m_steps{StepCapacity};
};

// Exactly eight zones, zone 0 standing for all of them.
class TZonePrograms
{
public:
    static constexpr int ZoneCount = 8;

    explicit TZonePrograms(TModule *controller);

    TModule *GetController() const { return m_controller; }
    // Raises an Exception for an index outside 0..7.
    TZoneProgram *GetItem(int index) const;
    int GetCount() const { return ZoneCount; }
    // The controller's reset: every zone's steps cleared, zone 0 named
    // "Toutes les zones" and the others "Zone 1" to "Zone 7".
    void Reset();

private:
    TModule *m_controller;
    std::vector<std::unique_ptr<TZoneProgram>> m_items;
};

// The program of one remote temperature sensor the controller follows.
class TSensorProgram
{
public:
    static constexpr int StepCapacity = 31;

    explicit TSensorProgram(TSensorPrograms *owner);
    // Drops the sensor reference first.
    ~TSensorProgram();
    TSensorProgram(const TSensorProgram &) = delete;
    TSensorProgram &operator=(const TSensorProgram &) = delete;

    TSensorPrograms *GetOwner() const { return m_owner; }
    // Bus address of the module that holds the program's steps.
    std::uint8_t Location;
    TModule *GetSensor() const { return m_sensor; }
    // Stores the sensor module (not owned). When that module is freed the
    // controller's list removes and frees this program.
    void SetSensor(TModule *module);
    // The steps live in the controller itself (its main address, or 0xFF).
    bool IsLocal() const;
    TProgramSteps &Steps() { return m_steps; }
    const TProgramSteps &Steps() const { return m_steps; }
    // The step slots as read of a program whose steps live in another
    // module (they are not read into Steps): the controller holds them and
    // gets them back as they are while the program is not local and has no
    // steps of its own (empty when there are none).
    std::vector<std::uint8_t> RemoteStepBytes;

private:
    TSensorPrograms *m_owner;
    TModule *m_sensor = nullptr;
    TProgramSteps m_steps{StepCapacity};
};

class TSensorPrograms
{
public:
    TSensorPrograms(TModule *controller, int maxCount);
    ~TSensorPrograms();
    TSensorPrograms(const TSensorPrograms &) = delete;
    TSensorPrograms &operator=(const TSensorPrograms &) = delete;

    TModule *GetController() const { return m_controller; }
    // The list does not enforce it; the editor refuses to add beyond it.
    int GetMaxCount() const { return m_maxCount; }
    // Raises an Exception for an index outside the list.
    TSensorProgram *GetItem(int index) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    TSensorProgram *FindBySensor(const TModule *module) const;
    // That program, or a new one for the module appended at the end.
    TSensorProgram *FindOrCreate(TModule *module);
    // A new program without a sensor, appended at the end.
    TSensorProgram *Add();
    // Removes and frees the program. A record the controller held as read
    // beside it for its sensor (a second one) goes with the sensor's last
    // program, for good: a program given to that sensor afterwards is the
    // only one the controller gets.
    void Remove(TSensorProgram *program);
    // Every program, the kept records too.
    void Clear();

    // The records the controller holds that no program of the list stands
    // for (core/KeptRecords.h); the controller reads and writes them.
    TKeptRecords &Kept() { return m_kept; }
    const TKeptRecords &Kept() const { return m_kept; }

private:
    TModule *m_controller;
    int m_maxCount;
    std::vector<std::unique_ptr<TSensorProgram>> m_items;
    TKeptRecords m_kept;
};
