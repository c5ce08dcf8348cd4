#pragma once

// Unit initialisations that run before the application object and the first
// window are created, in start-up order: the program's dialogs become the
// default UI services, then the object model with its model classes.
void InitializeUnits();
void FinalizeUnits();
