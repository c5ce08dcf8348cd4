/*
 * Turns command names and ribbon image numbers into icons in two steps: a table search gives an
 * icon name, and that name is wrapped in a lazy icon which asks the theme only once the picture is
 * needed. CommandIcon and RibbonImageIcon both put the fallback theme in place first, so the later
 * look-up can already fall back on it. A command or number without a row gives an empty name, and
 * from that a null icon.
 */
#include "app/shell/CommandIcons.h"
#include "app/shell/LazyIcon.h"

#include <QHash>
#include <QStringList>
#include <utility>

namespace {

// Command → icon name. Commands missing here show their caption only.
const std::pair<const char *, const char *> CommandIcons[] = {
    // Ribbon
    {"actNewProject", "document-new"},
    {"actOpenProject", "document-open"},
    {"actSaveProject", "document-save"},
    {"actCloseProject", "document-close"},
    {"actQuickConnect", "quickopen"},
    {"actConnect", "network-connect"},
    {"actDisconnect", "network-disconnect"},
    {"actSynchronize", "view-refresh"},
    {"actScan", "system-search"},
    {"actSetClock", "clock"},
    {"actReplaceModule", "document-swap"},
    {"actCopyModule", "edit-copy"},
    {"actPowerUsage", "speedometer"},
    {"actAdvancedMode", "configure"},
    {"actFirmwareUpdates", "run-build-install"},
    {"actUnassignAddresses", "edit-undo"},
    {"actManuals", "help-contents"},
    {"actDimmerReplacementWizard", "tools-wizard"},
    {"actReplaceModuleWizard", "tools-wizard"},
    {"actConfigureChime", "notifications"},
    // Project toolbar
    {"actAddModule", "list-add"},
    {"actRemoveModule", "list-remove"},
    {"actExpandAll", "expand-all"},
    {"actCollapseAll", "collapse-all"},
    {"actSearchModule", "edit-find"},
    {"actRename", "edit-rename"},
    {"actChangeAddress", "edit-entry"},
    {"actConfigureModule", "configure"},
    {"actMacroWizard", "tools-wizard"},
    {"actAddressHelp", "help-contents"},
    {"actFactoryDefaults", "kt-restore-defaults"},
    {"actOperate", "input-touchpad"},
    {"actTerminator", "go-last"},
    {"actEditRemark", "view-pim-notes"},
    {"actEditLayers", "layer-visible-on"},
    {"actAssignLayers", "tag"},
    {"actClearActions", "edit-clear-all"},
    // Action views
    {"actAddAction", "list-add"},
    {"actEditAction", "document-edit"},
    {"actDeleteAction", "edit-delete"},
    // Menus
    {"actExit", "application-exit"},
    {"actShowAboutDlg", "help-about"},
    {"actOperateChannel", "input-touchpad"},
    {"actOperateModule", "input-touchpad"},
    {"actPrint", "document-print"},
    {"actImportMemory", "document-import"},
    {"actImportNames", "document-import"},
    {"actExportMemory", "document-export"},
    {"actHeatingMgmt", "temperature-normal"},
    {"actQuickRead", "go-down"},
    {"actQuickWrite", "go-up"},
    {"actQuickWriteChanges", "go-up"},
    {"actClearDetectedChannels", "edit-clear-all"},
    {"actProjectInfo", "dialog-information"},
    {"actMemoryDebugger", "debug-run"},
    {"actChangeSerial", "edit-rename"},
    {"actLegend", "help-hint"},
    {"actGroupedView", "view-list-tree"},
    {"actSimpleView", "view-list-details"},
    {"actEnableWriteProtection", "object-locked"},
    {"actDisableWriteProtection", "object-unlocked"},
    {"actRequestTime", "clock"},
    {"actCopyChannelActions", "edit-copy"},
    {"actCopyModuleActions", "edit-copy"},
    {"actRestartModule", "system-reboot"},
    {"actFirmwareUpdate", "run-build-install"},
    {"actSettings", "settings-configure"},
    {"actOpenBackup", "document-revert"},
    {"actSaveProjectAs", "document-save-as"},
    {"actScanModule", "system-search"},
    {"actRenameDetected", "edit-rename"},
    {"actDetectorJumpToProject", "go-jump"},
};

// The numbers are keys, not positions: 8 gives "view-refresh", while 9 has no row and gives an
// empty name.
const std::pair<int, const char *> RibbonImages[] = {
    {7, "state-sync"},
    {8, "view-refresh"},
    {14, "configure"},
    {16, "settings-configure"},
};

} // namespace

// The generated resource lives in a static library: nothing else would
// pull it in.
static void InitFallbackIconResource()
{
    // The macro declares the resource's initialiser where it is expanded, so it must stand outside
    // every namespace. That is why this function is a file-level static between two unnamed
    // namespaces.
    Q_INIT_RESOURCE(tarnwell_breeze);
}

namespace {

// The fallback theme in place before the first command icon is asked for,
// with or without the resource module.
void EnsureFallbackIconTheme()
{
    // A local static is initialised by the first call only, so later icons skip the installation;
    // the returned true merely gives it a value to hold.
    static const bool installed = [] {
        InstallFallbackIconTheme();
        return true;
    }();
    (void)installed;
}

// Looked up in the theme when first shown: most commands sit in menus and
// pages that the start does not show.
QIcon ThemeIcon(const QString &name)
{
    // The name is captured by value because the look-up runs long after this call has returned.
    return LazyIcon([name] { return QIcon::fromTheme(name); });
}

} // namespace

void InstallFallbackIconTheme()
{
    // The resource comes first: the search path ":/icons" added below points into it.
    InitFallbackIconResource();
    const QString theme = QLatin1String(FallbackIconTheme);
    QStringList paths = QIcon::themeSearchPaths();
    // The check keeps a repeated call from listing the path twice. Appending leaves the folders
    // already listed ahead of it in the search.
    if (!paths.contains(QStringLiteral(":/icons"))) {
        paths.append(QStringLiteral(":/icons"));
        QIcon::setThemeSearchPaths(paths);
    }
    QIcon::setFallbackThemeName(theme);
    // A theme the platform has named stays current and the built-in one only fills its gaps; an
    // empty name would leave no current theme to search.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(theme);
}

QString CommandIconName(const QString &name)
{
    // The match is exact and respects letter case: "actScan" gives "system-search", "actscan"
    // gives an empty name.
    for (const auto &[command, icon] : CommandIcons)
        if (name == QLatin1String(command))
            return QLatin1String(icon);
    return {};
}

QIcon CommandIcon(const QString &name)
{
    EnsureFallbackIconTheme();
    const QString icon = CommandIconName(name);
    // Without a name the icon is null at once. A lazy icon would have to run its theme look-up
    // just to answer isNull.
    return icon.isEmpty() ? QIcon() : ThemeIcon(icon);
}

QString RibbonImageIconName(int index)
{
    for (const auto &[number, icon] : RibbonImages)
        if (index == number)
            return QLatin1String(icon);
    return {};
}

QIcon RibbonImageIcon(int index)
{
    EnsureFallbackIconTheme();
    const QString icon = RibbonImageIconName(index);
    return icon.isEmpty() ? QIcon() : ThemeIcon(icon);
}
