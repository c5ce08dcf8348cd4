// The action report: the three data views walked as the generator walks
// them, the report project and its templates, and the shipped report printed
// to PDF and read back with pdftotext (page 1 rendered with pdftoppm).

#include "TestMain.h"
#include "DialogTesting.h"
#include "ProjectTesting.h"
#include "app/shell/MainForm.h"
#include "app/dialogs/ReportModule.h"
#include "app/shell/WindowRegistry.h"
#include "bus/Diagnostics.h"
#include "catalogue/BrindoActions.h"
#include "catalogue/ParameterTexts.h"
#include "core/Channel.h"
#include "core/ModuleFactory.h"
#include "app/project/ChannelTypeNames.h"

#include <QAction>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTextDocument>

#ifndef TARNWELL_REPORT_FILE
#error "TARNWELL_REPORT_FILE names the report project that ships with the program"
#endif

namespace report_module_test {
namespace {

namespace {

// The code of the first action of Type's catalogue for a channel of
// ChannelType, with a build that holds it.
std::pair<int, int> CatalogueAction(TModuleType type, TChannelType channelType)
{
    // The first match wins, so the caller gets the code together with the lowest build that knows
    // it, and can set the module's build to that value.
    for (const TBrindoAction &action : ActionsLoader->GetModuleTypeActions(type))
        if (action.ChannelType == channelType)
            return {action.Code, action.MinBuild};
    // A non-fatal failure: the function still has to return a pair, so the caller carries on with
    // code 0 and build 0.
    ADD_FAILURE() << "no action for the channel type in the catalogue";
    return {0, 0};
}

// Every run of white space as one space.
QString Squeezed(const QString &text)
{
    // Line breaks in the extracted text depend on where the page wraps, so texts are compared on a
    // single line. The ends are trimmed as well.
    return text.simplified();
}

// Prints Document to an A4 PDF file, in DejaVu Sans.
void PrintToPdf(QTextDocument &document, const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    // The font is set before printing because the layout is computed from it. This changes the
    // caller's document.
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    document.print(&writer);
}

// Runs a command-line tool to its end and returns its standard output as UTF-8. Failures are
// recorded without stopping the test, so a caller may get an empty text back and then fail on its
// own checks.
QString RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted(10000)) << program.toStdString() << " (poppler-utils) is not installed";
    EXPECT_TRUE(process.waitForFinished(30000));
    // The error stream is read only when the exit code is not 0, as the streamed message of an
    // expectation is evaluated on failure alone.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Holds one project that the tests fill with FillHouse or leave empty. PrintToFile replaces the
// report's output with a PDF writer, and ActionRow builds the expected texts from the same caption
// functions the program uses, so the tests check selection and order rather than wording.
class ReportTest : public ProjectTest
{
protected:
    ReportTest()
    {
        store.Start();
        // Hexadecimal is the starting notation; expected texts such as 0a and 15 depend on it.
        shellFlags.Notation.Set(false);
    }

    // Buttons with a module-level channel at 0x0A, a relay at 0x20 and a
    // relay without actions at 0x15, added out of order. The relay's first
    // channel answers button 1; the buttons' own module channel answers
    // button 2 (an action within one module).
    void FillHouse()
    {
        // The ampersand here, the angle brackets in a caption below and the accented letters show
        // whether names survive the markup of the template and the PDF.
        project.SetName(QStringLiteral("Villa Tilleuls & Co"));
        relay = Add(XRL1, 0x20, QStringLiteral("Salon <rez>"));
        buttons = Add(XBT8B, 0x0A, QStringLiteral("Entrée"));
        Add(XRL1, 0x15, QStringLiteral("Cave"));
        const auto [relayCode, relayBuild] = CatalogueAction(XRL1, chRelay);
        const auto [hubCode, hubBuild] = CatalogueAction(XBT8B, chHub);
        relay->SetBuild(relayBuild);
        buttons->SetBuild(hubBuild);
        hub = buttons->Channels().FindByType(chHub);
        // A fatal assertion leaves only this method, which is why the tests call it through
        // ASSERT_NO_FATAL_FAILURE. Without that they would go on with null pointers.
        ASSERT_NE(hub, nullptr);
        // The channel that owns the action list is the subject, and the button passed in is the
        // initiator. This action therefore links two modules, while the next one has both ends in
        // the button module.
        relayAction = relay->Channels().GetItem(0)->Actions().Add(Button(1), relayCode);
        hubAction = hub->Actions().Add(Button(2), hubCode);
        ASSERT_NE(relayAction, nullptr);
        ASSERT_NE(hubAction, nullptr);
    }

    // Creates a module, gives it its address and caption, and hands it to the project's list. The
    // unique_ptr is released on the way, so the returned pointer is only for looking at the module
    // and must not be deleted by a test.
    TModule *Add(TModuleType type, std::uint8_t address, const QString &caption)
    {
        TModule *module = TModuleFactory::CreateModule(type).release();
        module->SetMainAddress(address);
        module->SetCaption(caption);
        project.Modules().Add(module);
        return module;
    }
    // The push button numbered Number of the button module.
    TChannel *Button(int number) const
    {
        // The module-level channel is skipped by its type, so a number can match a push button
        // only. FillHouse must have set the button module first, and an unknown number gives null,
        // which callers do not check.
        for (TChannel *channel : buttons->Channels())
            if (channel->GetTypeId() != chHub && channel->GetChannelIdx() == number)
                return channel;
        return nullptr;
    }
    // One end of an action as the report words it: the module's full caption, then the channel's,
    // as in "0a. Entrée, Actions de module". The module part follows the current notation, so the
    // text must be built after the notation is set.
    static QString Ends(const TChannel *channel)
    {
        return channel->GetParent()->GetFullCaption() + QStringLiteral(", ") + channel->GetFullCaption();
    }
    // The rows of an action as the report shows them.
    static QStringList ActionRow(const TChannelAction *action)
    {
        // The order matches the columns of Action_CN: subject, action, initiator.
        return {Ends(action->GetSubject()), GetChannelActionText(*action), Ends(action->GetInitiator())};
    }

    // Prints the report of ReportFile to a PDF file; the PDF's path, or an
    // empty text when nothing was printed.
    QString PrintToFile(const QString &reportFile, const QString &name)
    {
        TReportModule report(project);
        QString printed;
        // The callback runs inside PrintReport, while the locals it refers to are still alive. The
        // path is set only there, so it stays empty when the report never reaches its output.
        report.Output = [&](QTextDocument &document) {
            printed = Path(name);
            PrintToPdf(document, printed);
        };
        report.PrintReport(reportFile);
        return printed;
    }

    TTemporarySettings store;
    TProject project;
    // These pointers stay null until FillHouse runs; a test of the empty project must not use them
    // or the helpers that do.
    TModule *relay = nullptr;
    TModule *buttons = nullptr;
    TChannel *hub = nullptr;
    TChannelAction *relayAction = nullptr;
    TChannelAction *hubAction = nullptr;
};

// The rows of a view under its enclosing rows, as the generator sees them.
std::vector<QStringList> Walk(TReportDataView &view, const std::function<void(const QStringList &)> &inner = {})
{
    std::vector<QStringList> rows;
    // The inner function runs while the view still stands on its row. A nested view started from
    // there lists what belongs to that row, which is how the three levels are joined without
    // passing a key.
    for (view.First(); !view.Eof(); view.Next()) {
        rows.push_back(view.GetRow());
        if (inner)
            inner(rows.back());
    }
    return rows;
}

} // namespace

// Checks the views without any template: first their columns and widths, then a full nested walk,
// and last a change of notation and a jump to another module.
TEST_F(ReportTest, ViewsGiveTheRowsOfTheTable)
{
    ASSERT_NO_FATAL_FAILURE(FillHouse());
    TReportModule report(project);

    // Writes each field as name and width, so a field "Address" of width 2 becomes "Address:2" and
    // a whole view compares as one list.
    auto columns = [](const std::vector<TReportField> &fields) {
        QStringList list;
        for (const TReportField &f : fields)
            list << QStringLiteral("%1:%2").arg(f.Name).arg(f.Width);
        return list;
    };
    EXPECT_EQ(columns(report.Module_CN.GetCols()), (QStringList{"Name:40", "Address:2", "Type:8", "Build:4"}));
    EXPECT_EQ(columns(report.Channel_CN.GetCols()), (QStringList{"Idx:2", "Name:40", "Type:15"}));
    EXPECT_EQ(columns(report.Action_CN.GetCols()), (QStringList{"Subject:40", "Action:40", "Initiator:40"}));

    // Module > channel > action, as a flat list of rows.
    QStringList walked;
    // Each level starts its view afresh inside the row of the level above. The prefixes M, C and A
    // keep the levels apart in the flat list, so a row that turns up at the wrong depth also
    // fails.
    Walk(report.Module_CN, [&](const QStringList &module) {
        walked << QStringLiteral("M ") + module.join('|');
        Walk(report.Channel_CN, [&](const QStringList &channel) {
            walked << QStringLiteral(" C ") + channel.join('|');
            Walk(report.Action_CN, [&](const QStringList &action) { walked << QStringLiteral("  A ") + action.join('|'); });
        });
    });
    const QString relayType = ChannelTypeName(relay->Channels().GetItem(0)->GetTypeId());
    const QString buttonType = ChannelTypeName(Button(1)->GetTypeId());
    // An action is listed under both of its ends: hubAction under channel -1 and button 2,
    // relayAction under button 1 and the relay's channel 1. Modules come by address, 0a, 15, 20,
    // although they were added as 20, 0a, 15. Cave has no actions, so its row stands without
    // channels.
    const QStringList expected{
        "M Entrée|0a|XBT8B|" + BuildToStr(buttons->GetBuild()),
        " C -1|Actions de module|" + ChannelTypeName(chHub),
        "  A " + ActionRow(hubAction).join('|'),
        " C 1|CH1. " + Button(1)->GetCaption() + "|" + buttonType,
        "  A " + ActionRow(relayAction).join('|'),
        " C 2|CH2. " + Button(2)->GetCaption() + "|" + buttonType,
        "  A " + ActionRow(hubAction).join('|'),
        "M Cave|15|XRL1|" + BuildToStr(project.Modules().FindByAddress(0x15)->GetBuild()),
        "M Salon <rez>|20|XRL1|" + BuildToStr(relay->GetBuild()),
        " C 1|CH1. " + relay->Channels().GetItem(0)->GetCaption() + "|" + relayType,
        "  A " + ActionRow(relayAction).join('|'),
    };
    EXPECT_EQ(walked, expected);
    // Subject and initiator of this action both lie in module 0a.
    EXPECT_TRUE(ActionRow(hubAction)[0].startsWith("0a. Entrée, Actions de module"));
    EXPECT_TRUE(ActionRow(hubAction)[2].startsWith("0a. Entrée, "));

    // Decimal notation: the address field and the full captions follow it.
    shellFlags.Notation.Set(true);
    // The walk left the view at its end, so it is put back on the first module; address 0x0A now
    // reads 10.
    report.Module_CN.First();
    EXPECT_EQ(report.Module_CN.GetRow().at(1), "10");
    // Moves straight to the third module, counting from 0: Entrée, Cave, Salon. Its address 0x20
    // reads 32.
    report.ModuleIndex = 2;
    EXPECT_EQ(report.Module_CN.GetRow().at(1), "32");
    // The channel view is restarted before the action view, since the actions belong to the
    // current channel and the channels to the module just chosen.
    report.Channel_CN.First();
    report.Action_CN.First();
    EXPECT_TRUE(report.Action_CN.GetRow().at(0).startsWith("32. Salon <rez>, "));
}

// The shipped report printed to PDF and read back: the project name, the
// modules in ascending order, each channel with actions and its actions.
TEST_F(ReportTest, PrintsTheShippedReportInOrder)
{
    ASSERT_NO_FATAL_FAILURE(FillHouse());
    for (bool decimal : {false, true}) {
        SCOPED_TRACE(decimal ? "decimal" : "hexadecimal");
        shellFlags.Notation.Set(decimal);
        const QString pdf = PrintToFile(TestBuildPath(TARNWELL_REPORT_FILE), decimal ? "dec.pdf" : "hex.pdf");
        ASSERT_FALSE(pdf.isEmpty());
        // With -raw the text comes in the order it was drawn, which keeps the cells of a table row
        // together; the final "-" sends it to standard output.
        const QString text = Squeezed(RunTool(QStringLiteral("pdftotext"), {"-raw", "-enc", "UTF-8", pdf, "-"}));
        const QString hubRow = ActionRow(hubAction).join(' ');
        const QString relayRow = ActionRow(relayAction).join(' ');
        const QString b1 = Button(1)->GetCaption(), b2 = Button(2)->GetCaption();
        const QString buttonType = ChannelTypeName(Button(1)->GetTypeId());
        // Each entry joins texts that must directly follow one another. Since "Cave Type XRL1" is
        // one entry, nothing can slip in between a module's heading and its type line.
        const QStringList inOrder{
            "Rapport des actions",
            "Projet : Villa Tilleuls & Co",
            (decimal ? "10" : "0a") + QStringLiteral(" — Entrée"),
            "Type XBT8B, version " + BuildToStr(buttons->GetBuild()),
            "Canal -1 : Actions de module (" + ChannelTypeName(chHub) + ")",
            "Sujet Action Initiateur " + Squeezed(hubRow),
            "Canal 1 : CH1. " + b1 + " (" + buttonType + ") Sujet Action Initiateur " + Squeezed(relayRow),
            "Canal 2 : CH2. " + b2 + " (" + buttonType + ") Sujet Action Initiateur " + Squeezed(hubRow),
            (decimal ? "21" : "15") + QStringLiteral(" — Cave Type XRL1"),
            (decimal ? "32" : "20") + QStringLiteral(" — Salon <rez> Type XRL1"),
            "Canal 1 : CH1. " + relay->Channels().GetItem(0)->GetCaption(),
            "Sujet Action Initiateur " + Squeezed(relayRow),
        };
        // Each search starts where the last match ended, so finding every part also proves the
        // order. A missing part leaves the position alone, and the later parts are still checked.
        qsizetype at = 0;
        for (const QString &part : inOrder) {
            const qsizetype found = text.indexOf(part, at);
            EXPECT_GE(found, 0) << "missing after position " << at << ": " << part.toStdString() << "\nin: "
                                << text.toStdString();
            if (found >= 0)
                at = found + part.size();
        }
        // Three channels of the button module (-1, 1 and 2) and one of the relay at 0x20.
        EXPECT_EQ(text.count(QStringLiteral("Canal ")), 4) << "the relay without actions shows no channel";
        // One table heading for each of those four channels.
        EXPECT_EQ(text.count(QStringLiteral("Sujet Action Initiateur")), 4);

        if (!decimal) {
            // Page 1 as a picture.
            RunTool(QStringLiteral("pdftoppm"), {"-png", "-r", "80", "-f", "1", "-l", "1", pdf, Path(QStringLiteral("page"))});
            // The tool adds the page number to the given prefix. It pads that number to the width
            // of the page count, so this name holds for a document of fewer than ten pages.
            const QImage page(Path(QStringLiteral("page-1.png")));
            ASSERT_FALSE(page.isNull());
            // At 80 dots per inch A4 is about 661 by 935 pixels, and 661 * 297 / 210 gives 935;
            // the 3 pixels allow for rounding.
            EXPECT_NEAR(page.width() * 297.0 / 210.0, page.height(), 3) << "A4";
            const QString shots = qEnvironmentVariable("TARNWELL_SCREENSHOTS");
            // Without the environment variable the picture is only measured, not kept.
            if (!shots.isEmpty()) {
                QDir().mkpath(shots);
                page.save(QDir(shots).filePath(QStringLiteral("action-report-page1.png")));
            }
        }
    }
}

// With no modules the outer band repeats zero times, so the title and project name remain, and no
// type line or channel may appear.
TEST_F(ReportTest, EmptyProjectPrintsOnlyTheHeading)
{
    project.SetName(QStringLiteral("Vide"));
    const QString pdf = PrintToFile(TestBuildPath(TARNWELL_REPORT_FILE), QStringLiteral("empty.pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = Squeezed(RunTool(QStringLiteral("pdftotext"), {"-raw", "-enc", "UTF-8", pdf, "-"}));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Rapport des actions Projet : Vide"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Type "))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Canal"))) << text.toStdString();
}

// A missing report project or report is an error naming what is missing,
// and nothing reaches the output; so is a template that does not fill.
TEST_F(ReportTest, MissingFileOrReportPrintsNothing)
{
    ASSERT_NO_FATAL_FAILURE(FillHouse());
    WriteFile(Path("other.rav"), R"(<ReportProject><Report Name="Other"><![CDATA[x]]></Report></ReportProject>)");
    // The elements are never closed, so this fails as XML, whereas the file before it parses but
    // holds a report of another name. The next file gets as far as filling, where the field Serial
    // is unknown.
    WriteFile(Path("broken.rav"), "<ReportProject><Report Name=\"ActionReport\">");
    WriteFile(Path("badfield.rav"),
              R"(<ReportProject><Report Name="ActionReport">{{#Module_CN}}{{Module_CN.Serial}}{{/Module_CN}}</Report></ReportProject>)");
    struct TCase
    {
        QString file;
        QStringList said;
    };
    // All the listed parts must occur in the message of their case.
    const std::vector<TCase> cases{
        {Path("nowhere.rav"), {"nowhere.rav", "does not exist"}},
        {Path("other.rav"), {"other.rav", "\"ActionReport\""}},
        {Path("broken.rav"), {"broken.rav", "not a report project"}},
        {Path("badfield.rav"), {"Module_CN.Serial"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TReportModule report(project);
        int printed = 0;
        // Counting replaces the print preview, which would otherwise open and wait for a person if
        // a case wrongly succeeded.
        report.Output = [&](QTextDocument &) { ++printed; };
        try {
            report.PrintReport(c.file);
            // Reached only when PrintReport returns without throwing.
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            for (const QString &part : c.said)
                EXPECT_TRUE(e.Message().contains(part)) << e.Message().toStdString();
        }
        EXPECT_EQ(printed, 0);
        // Looked at after the exception, so it shows that the project is closed on the error path
        // too.
        EXPECT_FALSE(report.RvProject.IsOpen()) << "the report project is closed again";
    }
}

// The print command: the program's report file next to it (none beside the
// test program), the error reported through the shell and nothing printed.
TEST_F(ReportTest, PrintCommandReportsAMissingReportFile)
{
    QStringList errors;
    // The replaced reporter is kept so that it can be put back after the form is gone.
    const auto previous = SetExceptionReporter([&](const QString &message) { errors << message; });
    {
        // The form lives in an inner block, so errors raised while it is destroyed are still
        // collected and would upset the count below.
        TMainForm form;
        form.Project().SetFileName(Path(QStringLiteral("print.tnp")));
        ASSERT_TRUE(form.Project().CreateNew());
        // Brings the enabled state up to date with the new project before the action is checked
        // and triggered.
        form.UpdateActions();
        QAction *print = form.Action(QStringLiteral("actPrint"));
        ASSERT_TRUE(form.Windows().Contains(QStringLiteral("actPrint")));
        ASSERT_TRUE(print->isEnabled());
        print->trigger();
    }
    SetExceptionReporter(previous);
    ASSERT_EQ(errors.size(), 1);
    // The message shows the path with the platform's separators, so the expected path is converted
    // likewise.
    EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(PrintReportFileName()))) << errors[0].toStdString();
}

// Templates that cannot be filled are refused before anything is produced.
TEST_F(ReportTest, TemplateFaultsAreNamed)
{
    ASSERT_NO_FATAL_FAILURE(FillHouse());
    TReportModule report(project);
    const std::vector<TReportDataView *> views{&report.Module_CN, &report.Channel_CN, &report.Action_CN};
    // The value holds markup characters, because parameters must come out escaped, as field values
    // must.
    const std::map<QString, QString> params{{"ProjectName", "A <b>&"}};
    struct TCase
    {
        const char *text;
        const char *said; // empty: fills
        const char *filled;
    };
    // A dollar sign marks a parameter, # and / open and close a band over a view, and a dotted
    // name is a field. In the nested case module 0a gives channels -1, 1 and 2, module 15 gives
    // none and module 20 gives channel 1, hence "0a-1;0a1;0a2;201;".
    const TCase cases[] = {
        {"{{$ProjectName}}", "", "A &lt;b&gt;&amp;"},
        {"{{#Module_CN}}[{{ Module_CN.Address }}]{{/Module_CN}}", "", "[0a][15][20]"},
        {"{{#Module_CN}}{{#Channel_CN}}{{Module_CN.Address}}{{Channel_CN.Idx}};{{/Channel_CN}}{{/Module_CN}}", "",
         "0a-1;0a1;0a2;201;"},
        {"{{#Module_CN}}{{Module_CN.Name}};{{/Module_CN}}", "", "Entrée;Cave;Salon &lt;rez&gt;;"},
        {"{{$Missing}}", "unknown parameter \"Missing\"", ""},
        {"{{#Modules}}{{/Modules}}", "unknown data view \"Modules\"", ""},
        {"{{#Module_CN}}{{Module_CN.Serial}}{{/Module_CN}}", "unknown field \"Module_CN.Serial\"", ""},
        {"{{Module_CN.Name}}", "outside a band", ""},
        {"{{#Module_CN}}{{Channel_CN.Idx}}{{/Module_CN}}", "outside a band", ""},
        {"{{#Module_CN}}", "\"Module_CN\" is not closed", ""},
        {"{{/Module_CN}}", "closes no open band", ""},
        {"{{#Module_CN}}{{#Channel_CN}}{{/Module_CN}}{{/Channel_CN}}", "closes no open band", ""},
        {"text {{$ProjectName", "not closed", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            const QString filled = FillReportTemplate(QStringLiteral("T"), QString::fromUtf8(c.text), params, views);
            // Filling succeeded, so the case must not have expected an error.
            EXPECT_STREQ(c.said, "");
            EXPECT_EQ(filled, QString::fromUtf8(c.filled));
        } catch (const Exception &e) {
            // The first test is needed because every message contains the empty text; without it,
            // a case that should fill would pass on an error.
            EXPECT_TRUE(*c.said && e.Message().contains(QString::fromUtf8(c.said))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Report \"T\": ")));
        }
    }
}

// By default the report goes to the print preview over the owner, from
// which it is set up and printed.
TEST_F(ReportTest, ShowsThePrintPreviewOverTheOwner)
{
    ASSERT_NO_FATAL_FAILURE(FillHouse());
    QWidget owner;
    TReportModule report(project, &owner);
    int shown = 0;
    // The watcher has to exist before PrintReport is called, as the preview is modal and holds
    // that call until it closes.
    TShownWatcher<QPrintPreviewDialog> closer([&](QPrintPreviewDialog &preview) {
        ++shown;
        EXPECT_EQ(preview.parentWidget(), &owner);
        // The delay gives the preview time to appear before the screenshot. Rejecting it then ends
        // the modal loop and lets PrintReport return.
        QTimer::singleShot(300, &preview, [&preview] {
            preview.resize(900, 700);
            SaveScreenshot(preview, "action-report-preview");
            preview.reject();
        });
    });
    report.PrintReport(TestBuildPath(TARNWELL_REPORT_FILE));
    EXPECT_EQ(shown, 1);
}

} // namespace
} // namespace report_module_test
