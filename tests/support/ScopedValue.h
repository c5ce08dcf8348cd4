#pragma once

// A process-wide variable set for the lifetime of a guard: the value it had
// comes back when the guard goes, also when a failed assertion ends the test
// early.
//
//   TScopedValue checksum(ChecksumFunc, nullptr);   // nullptr until the end
//   TScopedValue<bool> flag(SomeFlag);              // only kept for the end
//   flag.Set(true);                                 // the first value still comes back
//
// The program's own flags have named guards in support/ScopedFlags.h.

#include <type_traits>
#include <utility>

template <typename T>
class TScopedValue
{
public:
    // Keeps Variable's value for the end.
    explicit TScopedValue(T &variable) : m_variable(variable), m_saved(variable) {}
    // Keeps Variable's value for the end and sets it to Value.
    TScopedValue(T &variable, std::type_identity_t<T> value)
        : m_variable(variable), m_saved(std::exchange(variable, std::move(value)))
    {
    }
    ~TScopedValue() { m_variable = std::move(m_saved); }
    TScopedValue(const TScopedValue &) = delete;
    TScopedValue &operator=(const TScopedValue &) = delete;

    void Set(T value) { m_variable = std::move(value); }
    const T &Saved() const { return m_saved; }

private:
    T &m_variable;
    T m_saved;
};
