#pragma once

#include <QString>

// Defined once per test folder: installs what that folder's code needs at
// start-up (the checksum routine, the catalogues, ...).
void InstallTestEnvironment();

// A file or folder of the build, given by its path from the test
// executable's folder. Build paths are not compiled into the tests: a clone
// of the project in another folder then compiles the very same tests (and
// finds them in the compiler cache).
QString TestBuildPath(const char *fromExecutable);
