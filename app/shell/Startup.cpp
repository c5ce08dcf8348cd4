/*
 * Connects the dialogs and model classes at start, finalizes the core at the end, and loads Qt's
 * own translation.
 */
#include "app/shell/Startup.h"

#include "app/dialogs/QtUiServices.h"
#include "app/services/UiServices.h"

#include "bus/Diagnostics.h"
#include "core/CoreUnit.h"
#include "models/ModelClasses.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void InitializeUnits()
{
    SetDefaultUiServices(&QtUiServices());
    InitializeModelUnit();
}

void FinalizeUnits()
{
    FinalizeCoreUnit();
}

std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale &locale)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    // For fr_BE this tries qtbase_fr_BE first, then falls back to qtbase_fr.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCInfo(lcDebugOutput) << "No Qt translation for" << locale.name() << "in" << folder;
        return nullptr;
    }
    // The application takes no ownership, and destroying the translator removes it again.
    if (!QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}
