#pragma once

// Start-up of the module object model. Runs once, before any frame is built
// or parsed and before any window is created: installs the frame checksum
// routine into the bus link and builds the action catalogue. Safe to call
// more than once.
void InitializeCoreUnit();

// End of the core unit: releases what InitializeCoreUnit built.
void FinalizeCoreUnit();
