#pragma once

// The printed action report: for every module of the project its channels
// that take part in actions, and for every such channel its actions with
// their subject, action text and initiator.
//
// The layout is not in the program: it is the report "ActionReport" of a
// report project file that ships next to the program (tarnwell.rav). That
// file is XML holding named HTML templates:
//
//     <ReportProject>
//       <Report Name="ActionReport"><![CDATA[ ...template... ]]></Report>
//     </ReportProject>
//
// A template is HTML with three kinds of tags:
//     {{$ProjectName}}           a report parameter
//     {{#Module_CN}}...{{/Module_CN}}
//                                a band repeated for every row of a data view
//                                (the view restarts each time the band is
//                                entered, so bands nest module > channel >
//                                action)
//     {{Module_CN.Name}}         a field of the current row of a view whose
//                                band encloses the tag
// Every value is HTML-escaped. The filled HTML becomes a QTextDocument that
// goes to the output: the print preview with its print set-up by default.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

class QTextDocument;
class QWidget;
class TChannel;
class TModule;
class TProject;

// One string field of a data view; Width is the field's size in characters
// as the layout may use it (values are never cut to it).
struct TReportField
{
    QString Name;
    int Width = 0;
};

// A data view of the report: a row cursor that the generator walks with
// First, Next and Eof, asking GetCols once for the field definitions and
// GetRow for the values of the current row (in column order).
struct TReportDataView
{
    QString Name;
    std::function<void()> First;
    std::function<void()> Next;
    std::function<bool()> Eof;
    std::function<std::vector<TReportField>()> GetCols;
    std::function<QStringList()> GetRow;
};

// The report project file: its named report templates, the selected report
// and its parameters. Open raises an Exception naming the file when it is
// missing, unreadable or not a report project.
class TReportProject
{
public:
    void SetProjectFile(const QString &fileName) { m_projectFile = fileName; }
    QString GetProjectFile() const { return m_projectFile; }
    void Open();
    void Close();
    bool IsOpen() const { return m_open; }
    // The names of the reports in file order.
    QStringList ReportNames() const;
    // Selects the report Name; false when the project has no such report.
    bool SelectReport(const QString &name);
    QString GetReportName() const { return m_selected; }
    void SetParam(const QString &name, const QString &value) { m_params[name] = value; }
    // Fills the selected report's template from the parameters and Views and
    // returns the HTML. Raises an Exception, producing nothing, for a
    // template that does not parse or names an unknown view, field or
    // parameter, and when no report is selected.
    QString Execute(const std::vector<TReportDataView *> &views) const;

    // Reads the report project in Data; raises for anything else.
    static std::vector<std::pair<QString, QString>> ParseProject(const QByteArray &data, const QString &fileName);

private:
    QString m_projectFile;
    bool m_open = false;
    std::vector<std::pair<QString, QString>> m_reports; // name, template
    QString m_selected;
    std::map<QString, QString> m_params;
};

// Fills Template (see the syntax above) from Params and Views; ReportName
// only names the report in error messages.
QString FillReportTemplate(const QString &reportName, const QString &templateText,
                           const std::map<QString, QString> &params, const std::vector<TReportDataView *> &views);

// The data module of the action report over one project.
class TReportModule : public QObject
{
    Q_OBJECT
public:
    // Owner is the window the print preview belongs to.
    explicit TReportModule(const TProject &project, QWidget *owner = nullptr);
    ~TReportModule() override;

    // Prints the report "ActionReport" of the report project ReportFile with
    // the parameter "ProjectName". A missing file or report raises an
    // Exception, and nothing reaches the output.
    void PrintReport(const QString &reportFile);

    // Where the filled report goes; by default the print preview with its
    // print set-up. Tests print to a PDF file instead.
    using TOutput = std::function<void(QTextDocument &document)>;
    TOutput Output;

    TReportProject RvProject;
    TReportDataView Module_CN;
    TReportDataView Channel_CN;
    TReportDataView Action_CN;
    int ModuleIndex = 0;
    int ChannelIndex = 0;
    int ActionIndex = 0;

    // The events of the three views.
    void Module_CNFirst();
    void Module_CNNext();
    bool Module_CNEOF() const;
    std::vector<TReportField> ModuleCNGetCols() const;
    QStringList Module_CNGetRow() const;
    void Channel_CNFirst();
    void Channel_CNNext();
    bool Channel_CNEOF() const;
    std::vector<TReportField> Channel_CNGetCols() const;
    QStringList Channel_CNGetRow() const;
    void Action_CNFirst();
    void Action_CNNext();
    bool Action_CNEOF() const;
    std::vector<TReportField> Action_CNGetCols() const;
    QStringList Action_CNGetRow() const;

private:
    TModule *CurrentModule() const;
    TChannel *CurrentChannel() const;
    // The first channel position from From on whose channel has actions.
    int NextChannelWithActions(int from) const;

    const TProject &m_project;
    QWidget *m_owner;
};

// Shows Document in the print preview owned by Owner, from which it can be
// set up and printed.
void PreviewReport(QTextDocument &document, QWidget *owner);
