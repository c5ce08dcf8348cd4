/*
 * Reads and writes whole files and runs the dialogs that pick their names. Both choosers build a
 * request for the common file dialog service and hand back a name without touching the file, so
 * the caller passes that name on to the read or write function. Failures to open or store surface
 * as exceptions with translated text, while a cancelled dialog gives an empty name.
 */
#include "editors/PresetFileSteps.h"

#include "app/services/UiServices.h"
#include "bus/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString PresetFileText(const char *text)
{
    return QCoreApplication::translate("TPresetFile", text);
}

} // namespace

QByteArray ReadPresetFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            PresetFileText("Impossible d'ouvrir le fichier %1 : %2").arg(fileName, file.errorString()));
    return file.readAll();
}

void WritePresetFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file, and commit puts it in place of the target. The tests
    // run left to right, so a failed open or a short write skips commit and the target keeps its
    // contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(
            PresetFileText("Impossible d'enregistrer le fichier %1 : %2").arg(fileName, file.errorString()));
}

QString ChoosePresetFileToSave(const QString &filter, const QString &suffix)
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Save;
    request.Filter = filter;
    request.DefaultSuffix = suffix;
    request.Folder = QDir::currentPath();
    // The question below is the only one about replacing.
    request.ConfirmOverwrite = false;
    const QString fileName = UiServices().ChooseFile(request);
    if (fileName.isEmpty())
        return QString();
    if (QFileInfo::exists(fileName)
        && AskWarningConfirmation(PresetFileText("Le fichier existe déjà, voulez-vous le remplacer?")) != mrYes)
        return QString();
    return fileName;
}

QString ChoosePresetFileToOpen(const QString &filter, const QString &suffix)
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Open;
    request.Filter = filter;
    request.DefaultSuffix = suffix;
    request.Folder = QDir::currentPath();
    request.FileMustExist = true;
    return UiServices().ChooseFile(request);
}
