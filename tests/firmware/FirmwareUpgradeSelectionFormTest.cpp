// The upgrade wizard against the simulated installation over a real
// pseudo-terminal, with shortened intervals: the groups the project's modules
// land in, runs of several modules with a retried time-out, a removed queued
// row, Cancel during the last row, and the estimation text.
#include "UpgradeTesting.h"

#include "app/project/Formatting.h"
#include "firmware/FirmwareUpgradeSelectionForm.h"
#include "support/ScopedValue.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

namespace firmware_upgrade_selection_form_test {

using TWizard = TFirmwareUpgradeSelectionForm;

class FirmwareUpgradeSelectionForm : public UpgradeTest
{
protected:
    // A detected module of Type at Address in the project and its twin.
    TModule *Peer(TModuleType type, std::uint8_t address, int build)
    {
        AddBootModule(type, address, build);
        return InStep(AddModule(type, address, 0x2000 + address, build));
    }
    // As read from the module: no unwritten changes.
    static TModule *InStep(TModule *module)
    {
        module->SaveToMemory();
        module->Memory().TakeSnapshot();
        return module;
    }

    // The group each module's row is in; -1 when it has none.
    static int GroupOf(TWizard &wizard, const TModule *module)
    {
        for (int t = 0; t < wizard.ModuleTree()->topLevelItemCount(); ++t) {
            QTreeWidgetItem *group = wizard.ModuleTree()->topLevelItem(t);
            for (int i = 0; i < group->childCount(); ++i)
                if (group->child(i)->data(0, TWizard::ModuleRole).value<void *>() == module)
                    return group->data(0, TWizard::GroupRole).toInt();
        }
        return -1;
    }
    static QTreeWidgetItem *RowOf(TWizard &wizard, const TModule *module)
    {
        for (int t = 0; t < wizard.ModuleTree()->topLevelItemCount(); ++t) {
            QTreeWidgetItem *group = wizard.ModuleTree()->topLevelItem(t);
            for (int i = 0; i < group->childCount(); ++i)
                if (group->child(i)->data(0, TWizard::ModuleRole).value<void *>() == module)
                    return group->child(i);
        }
        return nullptr;
    }

    // Shows the wizard and goes to the progress page (the run starts).
    void Start(TWizard &wizard)
    {
        wizard.show();
        ASSERT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
        ui.Answer(mrYes, QStringLiteral("En raison de différences entre versions du micrologiciel"));
        wizard.button(QWizard::NextButton)->click();
        ASSERT_EQ(wizard.currentId(), 1);
    }

    static QStringList LogLines(TWizard &wizard)
    {
        return wizard.Log()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(FirmwareUpgradeSelectionForm, SortsTheModulesIntoTheirGroups)
{
    settings().SetConnectionMethod(cnDirectCable);
    Connect();
    TModule *required = Peer(XRL1C, 0x21, 0x1422);
    sim::Module &requiredTwin = *bus.installation.ModuleAt(0x21);
    requiredTwin.bootloader->inBoot = true;
    bus.installation.Answer(requiredTwin, {0x65});
    ASSERT_TRUE(sim::SpinUntil([&] { return required->GetIsInBootloader(); }, 3000));
    TModule *changed = Peer(XRL1C, 0x22, 0x1400);
    changed->Memory().SetByte(0x10, static_cast<std::uint8_t>(changed->Memory().GetByte(0x10) ^ 0xFF));
    ASSERT_TRUE(changed->GetHasChanges());
    TModule *tooNew = Peer(XRL1C, 0x23, 0x2500);
    TModule *undetected = InStep(AddModule(XRL1C, 0x24, 0x2024, 0x1400, false));
    TModule *gateway = Peer(XGW1, 0x25, 0x1907);
    TModule *noted = Peer(XGL2, 0x26, 0x1700);
    TModule *optional = Peer(XRL1C, 0x27, 0x1400);
    TModule *equal = Peer(XRL1C, 0x28, 0x1422);

    TWizard wizard(project(), nullptr, loader.get());
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Mises à jour du micrologiciel"));
    const struct
    {
        const char *Name;
        TModule *Module;
        int Group;
        Qt::CheckState Check;
        bool Checkable;
    } cases[] = {
        {"in its bootloader with an equal build", required, TWizard::grRequired, Qt::Checked, true},
        {"unwritten changes", changed, TWizard::grNotSynchronised, Qt::Unchecked, false},
        {"a build newer than the history knows", tooNew, -1, Qt::Unchecked, false},
        {"undetected", undetected, TWizard::grNotDetected, Qt::Unchecked, false},
        {"a gateway out of reach", gateway, TWizard::grNotApplicable, Qt::Unchecked, false},
        {"newer builds with release notes", noted, TWizard::grAdvised, Qt::Checked, true},
        {"a newer build without notes", optional, TWizard::grOptional, Qt::Unchecked, true},
        {"the build of the image already", equal, -1, Qt::Unchecked, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(GroupOf(wizard, c.Module), c.Group);
        if (QTreeWidgetItem *row = RowOf(wizard, c.Module)) {
            EXPECT_EQ(bool(row->flags() & Qt::ItemIsUserCheckable), c.Checkable);
            if (c.Checkable) {
                EXPECT_EQ(row->checkState(0), c.Check);
            }
            EXPECT_EQ(row->text(0), c.Module->GetFullCaption());
            const std::map<int, QString> available{{XGL2, QStringLiteral("1916")}, {XGW1, QStringLiteral("1948")},
                                                   {XRL1C, QStringLiteral("1422")}};
            EXPECT_EQ(row->text(3), available.at(c.Module->GetTypeId()));
        }
    }
    EXPECT_EQ(RowOf(wizard, gateway)->toolTip(0), GatewayNoticeText());
    // The group rows, in their order, with their texts and hints.
    QStringList texts;
    for (int t = 0; t < wizard.ModuleTree()->topLevelItemCount(); ++t) {
        QTreeWidgetItem *group = wizard.ModuleTree()->topLevelItem(t);
        texts << group->text(0);
        EXPECT_EQ(group->toolTip(0), TWizard::GroupHint(group->data(0, TWizard::GroupRole).toInt()));
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Requis (1) (Selectioné: 1)"), QStringLiteral("Conseillées (1) (Selectioné: 1)"),
                                  QStringLiteral("Optionnelles (1) (Selectioné: 0)"), QStringLiteral("Non synchronisé"),
                                  QStringLiteral("Non détecté"), QStringLiteral("Non applicable")}));
    EXPECT_TRUE(wizard.GroupNode(TWizard::grRequired)->toolTip(0).startsWith(QStringLiteral("Les mises à jour requises")));
    EXPECT_EQ(wizard.ModuleTree()->focusPolicy(), Qt::NoFocus);

    // Ticking follows: Next and Démarrer only while a row is ticked.
    wizard.show();
    EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
    RowOf(wizard, optional)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(wizard.GroupNode(TWizard::grOptional)->text(0), QStringLiteral("Optionnelles (1) (Selectioné: 1)"));
    for (QTreeWidgetItem *row : {RowOf(wizard, optional), RowOf(wizard, noted), RowOf(wizard, required)})
        row->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
    EXPECT_FALSE(wizard.StartAction()->isEnabled());
    // Next asks first; without Yes the page stays.
    RowOf(wizard, noted)->setCheckState(0, Qt::Checked);
    ui.Answer(mrNo, QStringLiteral("En raison de différences entre versions du micrologiciel"));
    wizard.button(QWizard::NextButton)->click();
    EXPECT_EQ(wizard.currentId(), 0);
    wizard.hide();
}

TEST_F(FirmwareUpgradeSelectionForm, RetriesATimedOutModuleAndUpgradesTheNext)
{
    Connect();
    TModule *first = Peer(XEG1, 0x31, 0x1400);
    TModule *second = Peer(XEG1, 0x32, 0x1400);
    // The first module keeps quiet until its first attempt has timed out.
    bool quiet = true;
    bus.installation.GetFaults().dropIf = [&quiet](const sim::Frame &answer) { return quiet && answer.address == 0x31; };
    TWizard wizard(project(), nullptr, loader.get());
    ASSERT_EQ(wizard.Queue().size(), 0u);
    Start(wizard);
    ASSERT_EQ(wizard.Queue().size(), 2u);
    // Last - First of both write ranges of each module's image.
    EXPECT_EQ(wizard.Total(), 2 * (0x0FFF + 0x07FF));
    // No row is done before its upgrade ends: one that ends the run without
    // a result of its own is never counted as succeeded.
    EXPECT_EQ(wizard.Queue()[0].Result, TWizard::rrNotRun);
    EXPECT_EQ(wizard.Queue()[1].Result, TWizard::rrNotRun);
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Log()->toPlainText().contains(QStringLiteral("Expirée")); }, 20000));
    EXPECT_FALSE(wizard.FailurePanel()->isHidden());
    // The second attempt starts without a result; the first one's is not it.
    EXPECT_EQ(wizard.Queue()[0].Attempts, 2);
    EXPECT_NE(wizard.Queue()[0].State, TWizard::rsDone);
    EXPECT_EQ(wizard.Queue()[0].Result, TWizard::rrNotRun);
    EXPECT_EQ(wizard.Queue()[1].Result, TWizard::rrNotRun);
    quiet = false;
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Ended(); }, 60000));
    const QStringList lines = LogLines(wizard);
    const QString a = first->GetFullCaption(), b = second->GetFullCaption();
    const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] "));
    QStringList plain;
    for (const QString &line : lines) {
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
        plain << line.mid(11);
    }
    EXPECT_EQ(plain, (QStringList{
                         QStringLiteral("[%1] [#1] Démarrage de la mise à jour").arg(a),
                         QStringLiteral("[%1] [#1] Mise à jour échouée (Expirée)").arg(a),
                         QStringLiteral("[%1] [#2] Démarrage de la mise à jour").arg(a),
                         QStringLiteral("[%1] [#2] Mise à jour terminée").arg(a),
                         QStringLiteral("[%1] [#1] Démarrage de la mise à jour").arg(b),
                         QStringLiteral("[%1] [#1] Mise à jour terminée").arg(b),
                         QStringLiteral("Toutes les mises à jour ont été terminées"),
                     }));
    EXPECT_TRUE(wizard.FailurePanel()->isHidden());
    EXPECT_EQ(wizard.Queue()[0].Item->text(2), QStringLiteral("Complété avec succès"));
    EXPECT_EQ(wizard.Queue()[1].Item->text(2), QStringLiteral("Complété avec succès"));
    EXPECT_EQ(bus.installation.ModuleAt(0x31)->build, 0x1948);
    EXPECT_EQ(bus.installation.ModuleAt(0x32)->build, 0x1948);
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isVisible());
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
    EXPECT_FALSE(wizard.button(QWizard::CancelButton)->isVisible());
    wizard.hide();
}

// XRL1C from 0x1400 (39 records a relay) to 0x1422 (36): of the 37 records
// relay 0 held for an initiator the project lacks, the one the new table
// has no room for is named in the row's log before its result.
TEST_F(FirmwareUpgradeSelectionForm, TheLogNamesAKeptRecordTheNewLayoutLeftOut)
{
    Connect();
    TModule *module = Peer(XRL1C, 0x33, 0x1400);
    ReadWithForeignRecords(*module, 37);
    TWizard wizard(project(), nullptr, loader.get());
    QTreeWidgetItem *row = RowOf(wizard, module);
    ASSERT_NE(row, nullptr);
    row->setCheckState(0, Qt::Checked); // an optional upgrade: the installer ticks it
    Start(wizard);
    ASSERT_EQ(wizard.Queue().size(), 1u);
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Ended(); }, 60000));
    QStringList plain;
    for (const QString &line : LogLines(wizard))
        plain << line.mid(11);
    const QString prefix = QStringLiteral("[%1] [#1] ").arg(module->GetFullCaption());
    ASSERT_EQ(plain.size(), 4) << plain.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(plain[0], prefix + QStringLiteral("Démarrage de la mise à jour"));
    EXPECT_TRUE(plain[1].startsWith(prefix + QStringLiteral("Non réécrite : "))) << plain[1].toStdString();
    EXPECT_TRUE(plain[1].contains(QStringLiteral("[10] à l'adresse [77], code 5"))) << plain[1].toStdString();
    EXPECT_EQ(plain[2], prefix + QStringLiteral("Mise à jour terminée"));
    EXPECT_EQ(bus.installation.ModuleAt(0x33)->memory[6 * 35 + 3], 35);
}

// Modules that leave their bootloader only while their write ranges hold a
// whole program, ranges their images cover (a word processor with two
// ranges, a block processor with one): each is flashed once, restarted
// through its bootloader and comes back running its new build, and the
// summary says both succeeded.
TEST_F(FirmwareUpgradeSelectionForm, ModulesWhoseImagesCoverTheirWriteRangesAreUpgradedOnce)
{
    Connect();
    const struct
    {
        TModuleType Type;
        std::uint8_t Address;
        int Build;
    } peers[] = {{XEG1, 0x91, 0x1948}, {XSH1C, 0x92, 0x1935}};
    std::vector<TModule *> modules;
    for (const auto &p : peers) {
        modules.push_back(Peer(p.Type, p.Address, 0x1400));
        DeclareImageRanges(*bus.installation.ModuleAt(p.Address), p.Type, 0x1400);
    }
    TWizard wizard(project(), nullptr, loader.get());
    Start(wizard);
    ASSERT_EQ(wizard.Queue().size(), 2u);
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Ended(); }, 60000));
    QStringList plain;
    for (const QString &line : LogLines(wizard))
        plain << line.mid(11);
    const QString a = modules[0]->GetFullCaption(), b = modules[1]->GetFullCaption();
    EXPECT_EQ(plain, (QStringList{
                         QStringLiteral("[%1] [#1] Démarrage de la mise à jour").arg(a),
                         QStringLiteral("[%1] [#1] Mise à jour terminée").arg(a),
                         QStringLiteral("[%1] [#1] Démarrage de la mise à jour").arg(b),
                         QStringLiteral("[%1] [#1] Mise à jour terminée").arg(b),
                         QStringLiteral("Toutes les mises à jour ont été terminées"),
                     }));
    for (size_t i = 0; i < std::size(peers); ++i) {
        SCOPED_TRACE(modules[i]->GetFullCaption().toStdString());
        const sim::Module &twin = *bus.installation.ModuleAt(peers[i].Address);
        EXPECT_EQ(wizard.Queue()[i].Item->text(2), QStringLiteral("Complété avec succès"));
        EXPECT_EQ(FlashDifferences(twin, *FirstImage(*modules[i])), 0);
        // Flashed once, out of the bootloader after the flash and after the
        // restart, never sent back into it.
        EXPECT_EQ(twin.bootloader->reboots, 2);
        EXPECT_EQ(twin.bootloader->refusedExits, 0);
        EXPECT_FALSE(twin.bootloader->inBoot);
        EXPECT_FALSE(modules[i]->GetIsInBootloader());
        EXPECT_EQ(twin.build, peers[i].Build);
        EXPECT_EQ(modules[i]->GetBuild(), peers[i].Build);
    }
    EXPECT_TRUE(wizard.FailurePanel()->isHidden());
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
    wizard.hide();
}

TEST_F(FirmwareUpgradeSelectionForm, RemovingTheOnlyQueuedRowLeavesTheCurrentOne)
{
    Connect();
    Peer(XEG1, 0x41, 0x1400);
    TModule *second = Peer(XEG1, 0x42, 0x1400);
    TWizard wizard(project(), nullptr, loader.get());
    Start(wizard);
    ASSERT_EQ(wizard.Queue().size(), 2u);
    const qint64 before = wizard.Total();
    // The running row's button does nothing; the queued one's removes it.
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Queue()[0].State != TWizard::rsQueued; }, 5000));
    EXPECT_EQ(wizard.Queue()[1].Item->text(2), QStringLiteral("En file d'attente"));
    EXPECT_TRUE(wizard.Queue()[0].Item->text(2).startsWith(QStringLiteral("Préparation de la mise à jour"))
                || wizard.Queue()[0].State == TWizard::rsUpgrading);
    EXPECT_EQ(wizard.Queue()[0].RemoveButton, nullptr);
    wizard.Queue()[1].RemoveButton->click();
    ASSERT_EQ(wizard.Queue().size(), 1u);
    EXPECT_EQ(wizard.Total(), before / 2);
    EXPECT_EQ(wizard.QueueTree()->topLevelItemCount(), 1);
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Ended(); }, 60000));
    EXPECT_EQ(bus.installation.ModuleAt(0x42)->build, 0x1400);
    EXPECT_FALSE(wizard.Log()->toPlainText().contains(second->GetFullCaption()));
    wizard.hide();
}

TEST_F(FirmwareUpgradeSelectionForm, CancelDuringTheLastRowEndsWhenItEnds)
{
    Connect();
    Peer(XEG1, 0x51, 0x1400);
    Peer(XEG1, 0x52, 0x1400);
    Peer(XEG1, 0x53, 0x1400);
    TWizard wizard(project(), nullptr, loader.get());
    Start(wizard);
    ASSERT_EQ(wizard.Queue().size(), 3u);
    // Cancel while the second writes: the third goes, the second completes.
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Queue()[1].State == TWizard::rsUpgrading; }, 60000));
    ui.Answer(mrYes, QStringLiteral("Êtes-vous sûr de vouloir annuler la mise à jour du (des) micrologiciel (s)?"));
    wizard.button(QWizard::CancelButton)->click();
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_TRUE(wizard.Cancelled());
    EXPECT_EQ(wizard.Queue().size(), 2u);
    EXPECT_TRUE(wizard.Log()->toPlainText().contains(QStringLiteral("Toutes les mises à jour en file d'attente ont été annulées")));
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Ended(); }, 60000));
    EXPECT_EQ(bus.installation.ModuleAt(0x52)->build, 0x1948);
    EXPECT_EQ(bus.installation.ModuleAt(0x53)->build, 0x1400);
    EXPECT_TRUE(wizard.isVisible());
    wizard.hide();
}

TEST_F(FirmwareUpgradeSelectionForm, EstimationUnderTheFrenchLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    Connect();
    Peer(XEG1, 0x61, 0x1400);
    Peer(XEG1, 0x62, 0x1400);
    bus.installation.GetFaults().dropIf = [](const sim::Frame &) { return true; };
    TWizard wizard(project(), nullptr, loader.get());
    Start(wizard);
    const int size = 0x0FFF + 0x07FF; // one module's flash list
    ASSERT_EQ(wizard.Total(), 2 * size);
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Queue()[0].State == TWizard::rsPreparing; }, 3000));
    // The first row at a quarter of the run, the second still queued.
    EXPECT_EQ(wizard.EstimationText(size / 2, size, 0), QStringLiteral("25,00% achevé / - restant / 0 octets/s"));
    EXPECT_EQ(wizard.EstimationText(size / 2, size, 100),
              QStringLiteral("25,00% achevé / %1 restant / 100 octets/s")
                  .arg(FormatDuration((size / 2 + size + 50) / 100 + 28 + 14)));
    EXPECT_EQ(wizard.EstimationText(1000, size, 7).left(8), QStringLiteral("8,14% ac"));
    QLocale::setDefault(previous);
    ui.Answer(mrYes);
    wizard.reject();
    bus.installation.GetFaults().dropIf = nullptr;
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Ended(); }, 20000));
    wizard.hide();
}

TEST_F(FirmwareUpgradeSelectionForm, OpensFromTheMainWindowsUpdatesCommand)
{
    Connect();
    Peer(XEG1, 0x71, 0x1400);
    QString title;
    int rows = 0;
    EXPECT_EQ(OpenThrough<TWizard>("actFirmwareUpdates", [&](TWizard &wizard) {
                  title = wizard.windowTitle();
                  rows = wizard.TickedRows();
              }),
              1);
    EXPECT_EQ(title, QStringLiteral("Mises à jour du micrologiciel"));
    EXPECT_EQ(rows, 1); // newer builds with release notes: advised, ticked
}

// A module that falls back into its bootloader after every exit (a write
// range its image never covers): its image is written twice, then the row
// ends with the module left in its bootloader, told to abort, and the run
// goes on with the next module. Neither the row's bar nor the run's
// percentage goes back meanwhile, and the log says what happened.
TEST_F(FirmwareUpgradeSelectionForm, AModuleFallingBackIntoItsBootloaderIsWrittenTwiceThenLeft)
{
    Connect();
    TModule *stuck = Peer(XEG1, 0x81, 0x1400);
    TModule *next = Peer(XEG1, 0x82, 0x1400);
    sim::Module &twin = *bus.installation.ModuleAt(0x81);
    twin.bootloader->processors[0].writeRanges = {{0xFFF000, 0xFFF003}};
    const TFirmware &image = *FirstImage(*stuck);
    // Its write frames: the words of its ranges and its build packets.
    size_t words = static_cast<size_t>(image.GetBuildPacketCount());
    for (int r = 0; r < image.WriteRanges().GetCount(); ++r)
        words += static_cast<size_t>(image.WriteRanges().GetItem(r).GetSize() / 4);
    TWizard wizard(project(), nullptr, loader.get());
    Start(wizard);
    int position = 0;
    double percent = 0;
    bool backwards = false;
    ASSERT_TRUE(sim::SpinUntil([&] {
        const TWizard::TQueueRow &row = wizard.Queue()[0];
        if (row.State == TWizard::rsUpgrading) {
            backwards = backwards || row.Position < position;
            position = row.Position;
        }
        const QString text = wizard.Estimation()->text();
        if (!text.isEmpty()) {
            const double shown = QLocale().toDouble(text.section(QLatin1Char('%'), 0, 0));
            backwards = backwards || shown < percent;
            percent = shown;
        }
        return wizard.Ended();
    }, 60000));
    EXPECT_FALSE(backwards);
    // Two whole writes, and the few frames of the third that were on their
    // way before the wizard heard of it.
    EXPECT_GE(Writes(0x81), 2 * words);
    EXPECT_LE(Writes(0x81), 2 * words + 16);
    EXPECT_TRUE(twin.bootloader->inBoot);
    EXPECT_GE(twin.bootloader->aborts, 1);
    EXPECT_TRUE(stuck->GetIsInBootloader());
    EXPECT_EQ(bus.installation.ModuleAt(0x82)->build, 0x1948);
    QStringList plain;
    for (const QString &line : LogLines(wizard))
        plain << line.mid(11);
    const QString a = stuck->GetFullCaption(), b = next->GetFullCaption();
    EXPECT_EQ(plain, (QStringList{
                         QStringLiteral("[%1] [#1] Démarrage de la mise à jour").arg(a),
                         QStringLiteral("[%1] [#1] Le module est revenu dans son chargeur de démarrage après "
                                        "l'écriture: nouvelle écriture (passe 2)")
                             .arg(a),
                         QStringLiteral("[%1] [#1] Le module revient dans son chargeur de démarrage après chaque "
                                        "écriture (2 écritures complètes): mise à jour arrêtée. Le module reste dans "
                                        "son chargeur de démarrage.")
                             .arg(a),
                         QStringLiteral("[%1] [#1] Démarrage de la mise à jour").arg(b),
                         QStringLiteral("[%1] [#1] Mise à jour terminée").arg(b),
                         QStringLiteral("Mises à jour terminées: 1 réussie(s), 1 échouée(s), 0 non effectuée(s)"),
                     }));
    EXPECT_EQ(wizard.Queue()[0].Item->text(2), QStringLiteral("Reste dans son chargeur de démarrage"));
    EXPECT_EQ(wizard.Queue()[1].Item->text(2), QStringLiteral("Complété avec succès"));
    EXPECT_FALSE(wizard.FailurePanel()->isHidden());
    EXPECT_FALSE(wizard.FailureText().contains(QStringLiteral("continuera à réessayer")));
    EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
    SaveScreenshot(wizard, "firmware-upgrade-wizard-left-in-bootloader");
    // Left in its bootloader, it is what the next run must upgrade first.
    TWizard again(project(), nullptr, loader.get());
    EXPECT_EQ(GroupOf(again, stuck), TWizard::grRequired);
    wizard.hide();
}

// A row that keeps timing out is given up after its last attempt, and the
// run says so instead of retrying for ever.
TEST_F(FirmwareUpgradeSelectionForm, ARowThatKeepsTimingOutIsGivenUp)
{
    Connect();
    TModule *silent = Peer(XEG1, 0x83, 0x1400);
    bus.installation.GetFaults().dropIf = [](const sim::Frame &answer) { return answer.address == 0x83; };
    TWizard wizard(project(), nullptr, loader.get());
    Start(wizard);
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Ended(); }, 60000));
    const QString log = wizard.Log()->toPlainText();
    EXPECT_EQ(log.count(QStringLiteral("Mise à jour échouée (Expirée)")), TWizard::MaxAttempts);
    EXPECT_TRUE(log.contains(QStringLiteral("[#%1] Mise à jour abandonnée après %1 tentatives").arg(TWizard::MaxAttempts)));
    EXPECT_FALSE(log.contains(QStringLiteral("[#%1]").arg(TWizard::MaxAttempts + 1)));
    EXPECT_TRUE(LogLines(wizard).last().endsWith(
        QStringLiteral("Mises à jour terminées: 0 réussie(s), 1 échouée(s), 0 non effectuée(s)")));
    EXPECT_FALSE(wizard.FailureText().contains(QStringLiteral("continuera à réessayer")));
    EXPECT_EQ(silent->GetBuild(), 0x1400);
    wizard.hide();
}

// The user stops the running upgrade of a module that would never end:
// Annuler (the queue first, then the running upgrade), the close box (Alt+F4
// comes the same way), or Escape. The bootloader stops after the frame in
// flight, tells the module to abort (it stays in its bootloader, ready for
// the next run), and the run ends with Terminer.
TEST_F(FirmwareUpgradeSelectionForm, TheUserStopsTheRunningUpgrade)
{
    const QString queueQuestion = QStringLiteral("Êtes-vous sûr de vouloir annuler la mise à jour du (des) micrologiciel (s)?");
    const QString stopQuestion = QStringLiteral("Arrêter maintenant la mise à jour en cours?");
    const struct
    {
        const char *Name;
        std::function<void(TWizard &)> Stop;
    } cases[] = {
        {"Annuler twice",
         [&](TWizard &wizard) {
             ui.Answer(mrYes, queueQuestion);
             wizard.button(QWizard::CancelButton)->click();
             EXPECT_FALSE(wizard.Ended());
             ui.Answer(mrYes, stopQuestion);
             wizard.button(QWizard::CancelButton)->click();
         }},
        {"the close box",
         [&](TWizard &wizard) {
             ui.Answer(mrYes, stopQuestion);
             EXPECT_FALSE(wizard.close());
         }},
        {"Escape",
         [&](TWizard &wizard) {
             ui.Answer(mrYes, queueQuestion);
             QTest::keyClick(&wizard, Qt::Key_Escape);
             ui.Answer(mrYes, stopQuestion);
             QTest::keyClick(&wizard, Qt::Key_Escape);
         }},
    };
    Connect();
    std::uint8_t address = 0x84;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TModule *stuck = Peer(XEG1, address, 0x1400);
        sim::Module &twin = *bus.installation.ModuleAt(address);
        twin.bootloader->processors[0].writeRanges = {{0xFFF000, 0xFFF003}};
        TWizard wizard(project(), nullptr, loader.get());
        Start(wizard);
        ASSERT_EQ(wizard.Queue().size(), 1u);
        ASSERT_TRUE(sim::SpinUntil([&] { return Writes(address) > 100; }, 20000));
        c.Stop(wizard);
        EXPECT_TRUE(wizard.Ended());
        EXPECT_TRUE(wizard.Stopped());
        EXPECT_TRUE(wizard.isVisible());
        EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
        EXPECT_EQ(wizard.Queue()[0].Item->text(2), QStringLiteral("Arrêtée"));
        EXPECT_TRUE(LogLines(wizard).last().endsWith(
            QStringLiteral("Mises à jour terminées: 0 réussie(s), 1 échouée(s), 0 non effectuée(s)")));
        // The abort is heard; a scan request sent after it is heard too, so
        // nothing the bootloader had queued is still on its way.
        ASSERT_TRUE(sim::SpinUntil([&] { return twin.bootloader->aborts >= 1; }, 5000));
        const size_t writes = Writes(address);
        project().ScanAddress(0x7E);
        ASSERT_TRUE(sim::SpinUntil([&] {
            const auto &heard = bus.installation.Received();
            return !heard.empty() && heard.back().frame.rtr && heard.back().frame.address == 0x7E;
        }, 5000));
        EXPECT_EQ(Writes(address), writes);
        const std::vector<sim::Bytes> frames = Heard(address);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back(), (sim::Bytes{0x63}));
        EXPECT_TRUE(twin.bootloader->inBoot);
        EXPECT_TRUE(stuck->GetIsInBootloader());
        // Closed after the end: the close box now closes.
        wizard.close();
        EXPECT_FALSE(wizard.isVisible());
        ++address;
        // The next case with a project of its own module.
        project().Modules().Clear();
    }
}

// The link goes while a module is written (it dies, or the user disconnects):
// the run stops at once, the log says why, no further module is started, and
// neither "terminées" nor a retry promise nor an estimate is shown.
TEST_F(FirmwareUpgradeSelectionForm, ALostLinkStopsTheRunAndSaysSo)
{
    const struct
    {
        const char *Name;
        bool Kill;
    } cases[] = {{"the link dies", true}, {"Déconnecter", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Connect();
        TModule *first = Peer(XEG1, 0x91, 0x1400);
        TModule *second = Peer(XEG1, 0x92, 0x1400);
        sim::Module &twin = *bus.installation.ModuleAt(0x91);
        if (c.Kill)
            twin.bootloader->faults.killAfterWrites = 200;
        TWizard wizard(project(), nullptr, loader.get());
        Start(wizard);
        // The main window's own word on the broken connection.
        if (c.Kill)
            ui.Acknowledge(QStringLiteral("Connexion terminée de manière inattendue"));
        ASSERT_EQ(wizard.Queue().size(), 2u);
        if (!c.Kill) {
            ASSERT_TRUE(sim::SpinUntil([&] { return Writes(0x91) > 200; }, 20000));
            ASSERT_TRUE(Run("actDisconnect"));
        }
        ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Ended(); }, 20000));
        QStringList plain;
        for (const QString &line : LogLines(wizard))
            plain << line.mid(11);
        const QString a = first->GetFullCaption();
        EXPECT_EQ(plain, (QStringList{
                             QStringLiteral("[%1] [#1] Démarrage de la mise à jour").arg(a),
                             QStringLiteral("[%1] [#1] La connexion au bus a été perdue: mise à jour interrompue. Si "
                                            "le module était en cours d'écriture, il reste dans son chargeur de "
                                            "démarrage; reconnectez-vous et relancez les mises à jour.")
                                 .arg(a),
                             QStringLiteral("Mises à jour arrêtées: la connexion au bus a été perdue (0 réussie(s), 1 "
                                            "échouée(s), 1 non effectuée(s))"),
                         }));
        EXPECT_EQ(wizard.Queue()[0].Item->text(2), QStringLiteral("Connexion perdue"));
        EXPECT_EQ(wizard.Queue()[1].Item->text(2), QStringLiteral("Non effectuée"));
        EXPECT_TRUE(wizard.Estimation()->text().isEmpty());
        EXPECT_FALSE(wizard.FailureText().contains(QStringLiteral("continuera à réessayer")));
        EXPECT_EQ(Writes(0x92), 0u);
        EXPECT_EQ(second->GetBuild(), 0x1400);
        EXPECT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
        wizard.hide();
        // The next case on a fresh link and fresh modules.
        project().Modules().Clear();
        form->RebuildNavigator();
        project().BusWrapper().CloseBus();
        bus.installation.ClearLogs();
    }
}

// A module that made itself known in boot state after a scan (its
// bootloader's "started" frame from its address) is required, ticked and
// upgraded, whether or not it answered the scan's type request; the main
// window offers to upgrade and restart it. A module that shows no sign of
// life stays undetected, and its row says what to do.
TEST_F(FirmwareUpgradeSelectionForm, AModuleAnnouncingBootStateAfterAScanIsRequired)
{
    const struct
    {
        const char *Name;
        bool AnswersType;
    } cases[] = {{"silent to the type request", false}, {"answering the type request", true}};
    Connect();
    std::uint8_t address = 0xA1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Same build as its image: only boot state makes it a candidate.
        TModule *module = Peer(XEG1, address, 0x1948);
        // Not on the bus at all.
        TModule *dead = InStep(AddModule(XEG1, static_cast<std::uint8_t>(address + 1), 0x2001, 0x1400));
        sim::Module &twin = *bus.installation.ModuleAt(address);
        twin.bootloader->inBoot = true;
        twin.bootloader->faults.answersTypeInBoot = c.AnswersType;
        project().Modules().ResetDetected();
        bool finished = false;
        TProjectLink watch;
        watch.OnScanFinished = [&](TBrindo *) { finished = true; };
        project().AddProjectLink(&watch);
        project().Scan(address, static_cast<std::uint8_t>(address + 1));
        ASSERT_TRUE(sim::SpinUntil([&] { return finished; }, 10000));
        project().RemoveProjectLink(&watch);
        bus.installation.Answer(twin, {0x65});
        ASSERT_TRUE(sim::SpinUntil([&] { return module->GetIsInBootloader(); }, 3000));
        EXPECT_EQ(module->GetDetected(), c.AnswersType);
        EXPECT_FALSE(dead->GetDetected());

        form->RebuildNavigator();
        form->Selection().Modules = {module};
        form->UpdateActions();
        EXPECT_TRUE(form->Action(QStringLiteral("actFirmwareUpdate"))->isEnabled());
        EXPECT_TRUE(form->Action(QStringLiteral("actRestartModule"))->isEnabled());

        TWizard wizard(project(), nullptr, loader.get());
        EXPECT_EQ(GroupOf(wizard, module), TWizard::grRequired);
        ASSERT_NE(RowOf(wizard, module), nullptr);
        EXPECT_EQ(RowOf(wizard, module)->checkState(0), Qt::Checked);
        EXPECT_EQ(GroupOf(wizard, dead), TWizard::grNotDetected);
        ASSERT_NE(RowOf(wizard, dead), nullptr);
        EXPECT_TRUE(RowOf(wizard, dead)->toolTip(0).contains(QStringLiteral("coupez puis rétablissez son alimentation")));
        EXPECT_FALSE(wizard.NotDetectedNotice()->isHidden());
        EXPECT_TRUE(wizard.NotDetectedNotice()->text().contains(QStringLiteral("coupez puis rétablissez son alimentation")));
        Start(wizard);
        ASSERT_EQ(wizard.Queue().size(), 1u);
        ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Ended(); }, 60000));
        EXPECT_TRUE(LogLines(wizard).last().endsWith(QStringLiteral("Toutes les mises à jour ont été terminées")))
            << wizard.Log()->toPlainText().toStdString();
        EXPECT_EQ(FlashDifferences(twin, *FirstImage(*module)), 0);
        EXPECT_FALSE(twin.bootloader->inBoot);
        EXPECT_FALSE(module->GetIsInBootloader());
        wizard.hide();
        address = static_cast<std::uint8_t>(address + 2);
        form->Selection().Modules.clear();
        project().Modules().Clear();
        form->RebuildNavigator();
    }
}

// A module flashed whose configuration could not be written back: the row
// says so with the way to write it again, never "Complété avec succès", and
// is not flashed again.
TEST_F(FirmwareUpgradeSelectionForm, AFailedWriteBackIsLoggedNotCompleted)
{
    Connect();
    TModule *module = Peer(XEG1, 0xB1, 0x1400);
    sim::Module &twin = *bus.installation.ModuleAt(0xB1);
    // The module takes no memory write once it runs its new program.
    bus.installation.GetFaults().dropIf = [&twin](const sim::Frame &answer) {
        return answer.address == 0xB1 && !answer.data.empty() && twin.bootloader->reboots >= 2
            && (answer.data[0] == 0xCC || answer.data[0] == 0xFE);
    };
    TWizard wizard(project(), nullptr, loader.get());
    Start(wizard);
    ui.Answer(mrCancel); // the transfer's retry prompt
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Ended(); }, 60000));
    bus.installation.GetFaults().dropIf = nullptr;
    QStringList plain;
    for (const QString &line : LogLines(wizard))
        plain << line.mid(11);
    const QString a = module->GetFullCaption();
    EXPECT_EQ(plain, (QStringList{
                         QStringLiteral("[%1] [#1] Démarrage de la mise à jour").arg(a),
                         QStringLiteral("[%1] [#1] %2").arg(a, TFirmwareUpgradeForm::WriteBackFailedText()),
                         QStringLiteral("Mises à jour terminées: 0 réussie(s), 1 échouée(s), 0 non effectuée(s)"),
                     }));
    EXPECT_EQ(wizard.Queue()[0].Item->text(2), QStringLiteral("Configuration non écrite"));
    EXPECT_EQ(twin.build, 0x1948);
    EXPECT_EQ(twin.bootloader->reboots, 2); // flashed once, restarted once
    wizard.hide();
}

TEST_F(FirmwareUpgradeSelectionForm, StateAndResultTexts)
{
    EXPECT_EQ(TWizard::StateText(0), QStringLiteral("En file d'attente"));
    EXPECT_EQ(TWizard::StateText(1), QStringLiteral("Préparation de la mise à jour"));
    EXPECT_EQ(TWizard::StateText(2), QStringLiteral("Mise à jour en cours"));
    EXPECT_EQ(TWizard::ResultText(0), QStringLiteral("Complété avec succès"));
    EXPECT_EQ(TWizard::ResultText(1), QStringLiteral("Expirée"));
    EXPECT_EQ(TWizard::ResultText(2), QStringLiteral("Type de mise à jour incorrrect"));
    EXPECT_EQ(TWizard::ResultText(3), QStringLiteral("Vérification échouée"));
    EXPECT_EQ(TWizard::ResultText(TWizard::rrNotRun), QStringLiteral("Non effectuée"));
}

// Pictures of both pages (TARNWELL_SCREENSHOTS): the groups, and a run with
// a module done, one writing and one queued.
TEST_F(FirmwareUpgradeSelectionForm, Screenshots)
{
    settings().SetConnectionMethod(cnDirectCable);
    Connect();
    Peer(XEG1, 0x11, 0x1400)->SetCaption(QStringLiteral("Panneau entrée"));
    Peer(XEG1, 0x12, 0x1400)->SetCaption(QStringLiteral("Panneau salon"));
    Peer(XRL1C, 0x13, 0x1400)->SetCaption(QStringLiteral("Relais cuisine"));
    Peer(XGW1, 0x14, 0x1907);
    InStep(AddModule(XRL1C, 0x15, 0x2015, 0x1400, false))->SetCaption(QStringLiteral("Relais garage"));
    TWizard wizard(project(), nullptr, loader.get());
    wizard.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SubTitleWhole(wizard); }, 5000));
    SaveScreenshot(wizard, "firmware-upgrade-wizard-modules");
    RowOf(wizard, project().Modules().GetItem(2))->setCheckState(0, Qt::Checked);
    bus.installation.GetFaults().answerDelayMs = 1;
    Start(wizard);
    ASSERT_TRUE(sim::SpinUntil([&] {
        return wizard.Queue()[1].State == TWizard::rsUpgrading && wizard.Queue()[1].Position * 2 > wizard.Queue()[1].Maximum
            && wizard.Queue()[1].Rate > 0;
    }, 60000));
    SaveScreenshot(wizard, "firmware-upgrade-wizard-progress");
    ui.Answer(mrYes);
    wizard.reject();
    ASSERT_TRUE(sim::SpinUntil([&] { return wizard.Ended(); }, 60000));
    wizard.hide();
}

} // namespace firmware_upgrade_selection_form_test
