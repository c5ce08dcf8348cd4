#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class QSettings;

// Values that whoever deploys Tarnwell chooses for an installation: the four
// pass phrases of the stored-string cipher, the maker's USB vendor id by
// which the bus interfaces and the chime are recognised, and the factory PIN
// code that a temperature controller starts with, and the addresses of the
// maker's pages that the information windows link to.
//
// They are kept in the settings of organisation "Ostrane", application
// "Tarnwell", group "Installation":
//   CipherPassPhrase0 .. CipherPassPhrase3   texts (40 characters by habit)
//   UsbVendorId                              four hexadecimal digits, e.g. 1A2B
//   ControllerPinCode                        one to four decimal digits
//   DownloadPageUrl                          the program's download page
//   ProductPageUrl                           the program's product page
//   WebSiteUrl                               the maker's web site
//   ManualsUrl                               the manuals list (manuals.xml)
//   OnlineGuideUrl                           the maker's web server holding the
//                                            hints guide (under /downloads/brindo/00_general/)
//   KeypadMasterCode                         four to eight decimal digits: the
//                                            master code a keypad leaves the factory with
// The addresses are empty by default, which hides their links; only http
// and https addresses are ever opened. Without a manuals list address the
// manuals window shows the list installed with the program.
// The per-user store is read first, then the system-wide one (on Linux
// /etc/xdg/Ostrane/Tarnwell.conf), so a deployment can set them once for all
// users. Missing or unreadable values take the defaults below. Texts stored
// under one set of pass phrases can only be read back under the same set.
struct TInstallationSettings
{
    static constexpr int PassPhraseCount = 4;

    std::array<QByteArray, PassPhraseCount> PassPhrases;
    std::uint16_t UsbVendorId = 0;
    // Never written to a log.
    QString ControllerPinCode;
    QString DownloadPageUrl;
    QString ProductPageUrl;
    QString WebSiteUrl;
    QString ManualsUrl;
    QString OnlineGuideUrl;
    // Never written to a log.
    QString KeypadMasterCode;

    static TInstallationSettings Defaults();

    // Reads the group "Installation" of Settings; what is missing or does not
    // convert keeps its default.
    static TInstallationSettings Read(QSettings &settings);
    void Write(QSettings &settings) const;

    bool operator==(const TInstallationSettings &) const = default;
};

// The installation's values, read from the settings on first use and kept
// for the rest of the run.
const TInstallationSettings &InstallationSettings();

// Replaces the values kept for the run (start-up code and tests).
void SetInstallationSettings(const TInstallationSettings &settings);
