#pragma once

// The program's process-wide flags, set for one test or one block of it:
// each guard puts back the value it found when it goes.
//
//   TScopedDecimalAddresses hex(false);      // hexadecimal addresses until the end
//   TScopedUnreleasedModules admit(true);    // the factory admits unreleased types
//   TScopedOledFont font(QStringLiteral("DejaVu Sans"));
//   TScopedDecimalAddresses notation;        // the code under test may change it
//   notation.Set(true);
//   TScopedShellFlags shellFlags;            // all three, e.g. around a main window
//
// Other process-wide variables (the name sources, the checksum routine) take
// a TScopedValue directly.

#include "support/ScopedValue.h"

#include "bus/Utils.h"
#include "core/ModuleInfo.h"
#include "core/OledFont.h"

#include <QString>

// UseDecimalAddresses: the notation of bus addresses in texts and scans.
class TScopedDecimalAddresses : public TScopedValue<bool>
{
public:
    TScopedDecimalAddresses() : TScopedValue(UseDecimalAddresses) {}
    explicit TScopedDecimalAddresses(bool decimal) : TScopedValue(UseDecimalAddresses, decimal) {}
};

// AllowUnreleasedModules: whether the factory admits the unreleased types.
class TScopedUnreleasedModules : public TScopedValue<bool>
{
public:
    TScopedUnreleasedModules() : TScopedValue(AllowUnreleasedModules) {}
    explicit TScopedUnreleasedModules(bool allow) : TScopedValue(AllowUnreleasedModules, allow) {}
};

// OledFontName: the font the edge-lit OLED pages are drawn in.
class TScopedOledFont : public TScopedValue<QString>
{
public:
    TScopedOledFont() : TScopedValue(OledFontName) {}
    explicit TScopedOledFont(const QString &name) : TScopedValue(OledFontName, name) {}
};

// The three flags the program takes from its settings (ApplyShellSettings),
// kept for the end: the main window sets them when it opens.
struct TScopedShellFlags
{
    TScopedDecimalAddresses Notation;
    TScopedUnreleasedModules Unreleased;
    TScopedOledFont OledFont;
};
