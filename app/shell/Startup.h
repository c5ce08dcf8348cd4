#pragma once

#include <memory>

class QLocale;
class QTranslator;

// Unit initialisations that run before the application object and the first
// window are created, in start-up order: the program's dialogs become the
// default UI services, then the object model with its model classes.
void InitializeUnits();
void FinalizeUnits();

// Qt's own texts (standard buttons, print preview, file dialogs) in the
// language of Locale, from the Qt translations installed with Qt. Run once
// the application object exists and before any window; the translator
// stays installed while the result lives. Null when Qt has no translation
// for that language (English, or the package missing).
std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale &locale);
