#pragma once

// Unit initialisations that run before the application object and the first
// window are created, in start-up order.
void InitializeUnits();
void FinalizeUnits();
