#pragma once

// Defined once per test folder: installs what that folder's code needs at
// start-up (the checksum routine, the catalogues, ...).
void InstallTestEnvironment();
