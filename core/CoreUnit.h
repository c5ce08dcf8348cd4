#pragma once

#include <QStringList>

// Start-up of the module object model. Runs once, before any frame is built
// or parsed and before any window is created: fills the text tables from the
// translations, installs the frame checksum routine into the bus link,
// builds the two catalogues and clears the admission of unreleased module
// types. The model classes register on top of it (InitializeModelUnit in
// models/ModelRegistry.h). Safe to call more than once.
void InitializeCoreUnit();

// End of the core unit: releases what InitializeCoreUnit built.
void FinalizeCoreUnit();

// The values the main window sets when it starts and whenever the user
// changes the settings: the address notation (setting "DecimalAddresses"),
// the admission of unreleased module types (developer setting
// "ShowUnreleasedModules") and the OLED page font, chosen from the installed
// font families.
void ApplyShellSettings(bool decimalAddresses, bool showUnreleasedModules, const QStringList &fontFamilies);
