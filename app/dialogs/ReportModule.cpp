/*
 * Turns a report template into HTML in two passes and hands the result to an output, by default
 * the print preview. The parser first checks the whole template against the parameters and views
 * and builds a tree of nodes; the filler then walks that tree and moves the view cursors. The
 * three views of TReportModule share ModuleIndex, ChannelIndex and ActionIndex: the channel view
 * reads the module the first index points at, the action view the channel the first two point at.
 * PrintReport runs the sequence: open, select, set the parameter, execute, output, close.
 */
#include "app/dialogs/ReportModule.h"

#include "app/dialogs/ModalRun.h"
#include "app/project/Project.h"
#include "bus/Exception.h"
#include "bus/Utils.h"
#include "catalogue/ParameterTexts.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"
#include "app/project/ChannelTypeNames.h"

#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QXmlStreamReader>

namespace {

// The lookup compares names exactly, so the report in the project file must match this one in
// upper and lower case too.
const QString ActionReport = QStringLiteral("ActionReport");

QString Native(const QString &fileName) { return QDir::toNativeSeparators(fileName); }

// ---------------------------------------------------------------------------
// The template: text, parameters, fields and bands, parsed into a tree that
// is checked against the views before anything is filled.

struct TNode
{
    enum TKind { Text, Param, Field, Band } Kind = Text;
    // A parameter is escaped when its node is made, because the filler copies Value to the output
    // as it stands; text is the template's own HTML and must stay unescaped.
    QString Value;                    // the text, or the parameter's value
    TReportDataView *View = nullptr;  // fields and bands
    int Column = 0;                   // fields
    std::vector<TNode> Children;      // bands
};

// Keeps references to the caller's parameters and views, so both must outlive the parser.
class TTemplateParser
{
public:
    TTemplateParser(const QString &reportName, const std::map<QString, QString> &params,
                    const std::vector<TReportDataView *> &views)
        : m_reportName(reportName), m_params(params), m_views(views)
    {
    }

    // Goes from tag to tag and appends each node to the children of the innermost open band. Only
    // blanks around the whole tag content are dropped: {{ $ProjectName }} is accepted, while {{#
    // Module_CN}} looks for a view whose name begins with a blank.
    std::vector<TNode> Parse(const QString &text)
    {
        std::vector<TNode> root;
        // Stack of the open bands, each with the list that takes its nodes; the bottom entry is
        // the document itself and has no view. The stored pointers stay valid because only the
        // innermost list grows: a band's own node cannot move in memory until the band is closed.
        std::vector<std::pair<TReportDataView *, std::vector<TNode> *>> open{{nullptr, &root}};
        qsizetype at = 0;
        while (at < text.size()) {
            const qsizetype tag = text.indexOf(QStringLiteral("{{"), at);
            if (tag < 0) {
                AddText(*open.back().second, text.mid(at));
                break;
            }
            AddText(*open.back().second, text.mid(at, tag - at));
            const qsizetype end = text.indexOf(QStringLiteral("}}"), tag + 2);
            if (end < 0)
                Fail(QStringLiteral("a tag at character %1 is not closed").arg(tag));
            const QString inner = text.mid(tag + 2, end - tag - 2).trimmed();
            at = end + 2;
            std::vector<TNode> &into = *open.back().second;
            if (inner.startsWith(u'$')) {
                const auto found = m_params.find(inner.mid(1));
                if (found == m_params.end())
                    Fail(QStringLiteral("unknown parameter \"%1\"").arg(inner.mid(1)));
                into.push_back({TNode::Param, found->second.toHtmlEscaped(), nullptr, 0, {}});
            } else if (inner.startsWith(u'#')) {
                TReportDataView *view = FindView(inner.mid(1));
                into.push_back({TNode::Band, {}, view, 0, {}});
                open.emplace_back(view, &into.back().Children);
            } else if (inner.startsWith(u'/')) {
                // Bands close innermost first. The size is tested before the name because the
                // bottom entry has a null view.
                if (open.size() == 1 || open.back().first->Name != inner.mid(1))
                    Fail(QStringLiteral("\"{{%1}}\" closes no open band").arg(inner));
                open.pop_back();
            } else {
                // In Module_CN.Name the dot is at position 9, which gives the view Module_CN and
                // the field Name. Without a dot an empty view name is looked up, so a mistyped tag
                // is normally reported as an unknown data view.
                const qsizetype dot = inner.indexOf(u'.');
                TReportDataView *view = FindView(inner.left(dot < 0 ? 0 : dot));
                // The enclosing band need not be the innermost one, so an action band can also
                // print fields of its channel and module.
                const bool inBand = std::any_of(open.begin(), open.end(), [view](const auto &o) { return o.first == view; });
                if (!inBand)
                    Fail(QStringLiteral("the field \"%1\" stands outside a band of its view").arg(inner));
                into.push_back({TNode::Field, {}, view, ColumnOf(*view, inner.mid(dot + 1)), {}});
            }
        }
        if (open.size() > 1)
            Fail(QStringLiteral("the band \"%1\" is not closed").arg(open.back().first->Name));
        return root;
    }

private:
    [[noreturn]] void Fail(const QString &what) const
    {
        // Both values go into a single arg call, so a %1 or %2 inside the report name or the
        // quoted tag is not taken for a placeholder.
        throw Exception(QStringLiteral("Report \"%1\": %2.").arg(m_reportName, what));
    }

    static void AddText(std::vector<TNode> &into, const QString &text)
    {
        // Two adjacent tags have an empty stretch between them, which gets no node.
        if (!text.isEmpty())
            into.push_back({TNode::Text, text, nullptr, 0, {}});
    }

    // Never returns null, since an unknown name throws; callers use the result unchecked. Of two
    // views with the same name the first is taken.
    TReportDataView *FindView(const QString &name) const
    {
        for (TReportDataView *view : m_views)
            if (view->Name == name)
                return view;
        Fail(QStringLiteral("unknown data view \"%1\"").arg(name));
    }

    // Turns a field name into its position in GetCols, which the filler later uses as the index
    // into GetRow. The definitions are fetched at the first field of a view and kept for its later
    // tags.
    int ColumnOf(TReportDataView &view, const QString &field)
    {
        auto cached = m_columns.find(&view);
        if (cached == m_columns.end())
            cached = m_columns.emplace(&view, view.GetCols()).first;
        for (size_t i = 0; i < cached->second.size(); ++i)
            if (cached->second[i].Name == field)
                return static_cast<int>(i);
        Fail(QStringLiteral("unknown field \"%1.%2\"").arg(view.Name, field));
    }

    QString m_reportName;
    const std::map<QString, QString> &m_params;
    const std::vector<TReportDataView *> &m_views;
    std::map<TReportDataView *, std::vector<TReportField>> m_columns;
};

// Holds the output and the current row of each view for one pass. A second Fill on the same object
// would append to the first result.
class TTemplateFiller
{
public:
    QString Fill(const std::vector<TNode> &nodes)
    {
        Render(nodes);
        return m_out;
    }

private:
    void Render(const std::vector<TNode> &nodes)
    {
        for (const TNode &node : nodes)
            switch (node.Kind) {
            case TNode::Text:
            case TNode::Param:
                m_out += node.Value;
                break;
            case TNode::Field: {
                // The row may be shorter than the column list, or empty when the view has no
                // current item; the field then prints nothing.
                const QStringList &row = m_rows[node.View];
                if (node.Column < row.size())
                    m_out += row[node.Column].toHtmlEscaped();
                break;
            }
            case TNode::Band: {
                // An enclosing band of the same view keeps its row.
                const QStringList outer = m_rows[node.View];
                // The cursor moves on only after the children are rendered, because nested views
                // take their rows from its current position. A view without rows leaves no trace
                // of its band, static text included.
                for (node.View->First(); !node.View->Eof(); node.View->Next()) {
                    m_rows[node.View] = node.View->GetRow();
                    Render(node.Children);
                }
                m_rows[node.View] = outer;
                break;
            }
            }
    }

    QString m_out;
    std::map<const TReportDataView *, QStringList> m_rows;
};

} // namespace

QString FillReportTemplate(const QString &reportName, const QString &templateText,
                           const std::map<QString, QString> &params, const std::vector<TReportDataView *> &views)
{
    // Parsing is complete before a cursor moves, so an error in the template throws before there
    // is partial output.
    const std::vector<TNode> tree = TTemplateParser(reportName, params, views).Parse(templateText);
    return TTemplateFiller().Fill(tree);
}

// ---------------------------------------------------------------------------
// TReportProject

std::vector<std::pair<QString, QString>> TReportProject::ParseProject(const QByteArray &data, const QString &fileName)
{
    auto fail = [&fileName](const QString &what) {
        return Exception(QStringLiteral("\"%1\" is not a report project: %2").arg(Native(fileName), what));
    };
    std::vector<std::pair<QString, QString>> reports;
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("ReportProject"))
        throw fail(xml.hasError() ? xml.errorString() : QStringLiteral("no ReportProject element"));
    // Other elements are skipped whole, so the file may hold more than reports. The loop ends both
    // at the root's end tag and at an XML error, which is why hasError is asked afterwards.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("Report")) {
            xml.skipCurrentElement();
            continue;
        }
        // The attribute is read first because readElementText moves the reader on to the end tag.
        // A child element inside the report is an error, so template HTML has to be in a CDATA
        // section or escaped.
        const QString name = xml.attributes().value(QLatin1String("Name")).toString();
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        // Reports without a name are dropped, so a cleared selection matches none. Duplicate names
        // are kept, and the lookups take the first.
        if (!name.isEmpty())
            reports.emplace_back(name, text);
    }
    if (xml.hasError())
        throw fail(QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
    return reports;
}

void TReportProject::Open()
{
    // This clears the selection and the parameters as well, so SelectReport and SetParam must come
    // after Open. If a later step throws, the project stays closed and empty.
    Close();
    QFile file(m_projectFile);
    if (!file.exists())
        throw Exception(QStringLiteral("The report project file \"%1\" does not exist.").arg(Native(m_projectFile)));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The report project file \"%1\" cannot be read: %2")
                            .arg(Native(m_projectFile), file.errorString()));
    m_reports = ParseProject(file.readAll(), m_projectFile);
    m_open = true;
}

void TReportProject::Close()
{
    // The file name is kept, so Open can be called again without setting it.
    m_open = false;
    m_reports.clear();
    m_selected.clear();
    m_params.clear();
}

QStringList TReportProject::ReportNames() const
{
    QStringList names;
    for (const auto &report : m_reports)
        names << report.first;
    return names;
}

// When the name is not found, the earlier selection stays in place.
bool TReportProject::SelectReport(const QString &name)
{
    for (const auto &report : m_reports)
        if (report.first == name) {
            m_selected = name;
            return true;
        }
    return false;
}

QString TReportProject::Execute(const std::vector<TReportDataView *> &views) const
{
    for (const auto &report : m_reports)
        if (report.first == m_selected)
            return FillReportTemplate(report.first, report.second, m_params, views);
    throw Exception(QStringLiteral("No report is selected in \"%1\".").arg(Native(m_projectFile)));
}

// ---------------------------------------------------------------------------
// TReportModule

TReportModule::TReportModule(const TProject &project, QWidget *owner)
    : m_project(project), m_owner(owner)
{
    Output = [this](QTextDocument &document) { PreviewReport(document, m_owner); };
    // The callbacks capture this, so a copy of a view must not be used after the module is gone.
    // The names are the ones the template's tags refer to.
    Module_CN = {QStringLiteral("Module_CN"), [this] { Module_CNFirst(); }, [this] { Module_CNNext(); },
                 [this] { return Module_CNEOF(); }, [this] { return ModuleCNGetCols(); },
                 [this] { return Module_CNGetRow(); }};
    Channel_CN = {QStringLiteral("Channel_CN"), [this] { Channel_CNFirst(); }, [this] { Channel_CNNext(); },
                  [this] { return Channel_CNEOF(); }, [this] { return Channel_CNGetCols(); },
                  [this] { return Channel_CNGetRow(); }};
    Action_CN = {QStringLiteral("Action_CN"), [this] { Action_CNFirst(); }, [this] { Action_CNNext(); },
                 [this] { return Action_CNEOF(); }, [this] { return Action_CNGetCols(); },
                 [this] { return Action_CNGetRow(); }};
}

TReportModule::~TReportModule() = default;

void TReportModule::PrintReport(const QString &reportFile)
{
    // Closes the project on every way out, exceptions included; on success that happens after
    // Output has returned.
    struct TCloseProject
    {
        TReportProject &Project;
        ~TCloseProject() { Project.Close(); }
    } close{RvProject};
    RvProject.SetProjectFile(reportFile);
    RvProject.Open();
    if (!RvProject.SelectReport(ActionReport))
        throw Exception(QStringLiteral("The report project file \"%1\" holds no report \"%2\".")
                            .arg(Native(reportFile), ActionReport));
    RvProject.SetParam(QStringLiteral("ProjectName"), m_project.GetName());
    // The order of the views has no effect: tags find them by name, and the nesting in the
    // template decides which cursor runs inside which.
    const QString html = RvProject.Execute({&Module_CN, &Channel_CN, &Action_CN});
    QTextDocument document;
    document.setHtml(html);
    if (Output)
        Output(document);
}

// Null when the index is outside the project's modules, as it is after the last Next or in an
// empty project.
TModule *TReportModule::CurrentModule() const
{
    const TModules &modules = m_project.Modules();
    return ModuleIndex >= 0 && ModuleIndex < modules.GetCount() ? modules.GetItem(ModuleIndex) : nullptr;
}

// ChannelIndex counts within the current module, so the channel view must be restarted whenever
// ModuleIndex moves.
TChannel *TReportModule::CurrentChannel() const
{
    const TModule *module = CurrentModule();
    if (!module || ChannelIndex < 0 || ChannelIndex >= module->Channels().GetCount())
        return nullptr;
    return module->Channels().GetItem(ChannelIndex);
}

// Returns the channel count when no further channel has actions, which Channel_CNEOF takes as the
// end. With action counts 0, 2, 0, 1, First stops at 1, the next step at 3 and the one after at 4,
// the end.
int TReportModule::NextChannelWithActions(int from) const
{
    const TModule *module = CurrentModule();
    if (!module)
        return 0;
    const TChannels &channels = module->Channels();
    int index = std::max(from, 0);
    while (index < channels.GetCount() && channels.GetItem(index)->Actions().GetCount() == 0)
        ++index;
    return index;
}

// Modules, in project order (ascending main address).

void TReportModule::Module_CNFirst() { ModuleIndex = 0; }
void TReportModule::Module_CNNext() { ++ModuleIndex; }
bool TReportModule::Module_CNEOF() const { return ModuleIndex >= m_project.Modules().GetCount(); }

// The order must match Module_CNGetRow, because values are found by position: Address is column 1
// and prints the second value of the row. The same holds for the other two views.
std::vector<TReportField> TReportModule::ModuleCNGetCols() const
{
    return {{QStringLiteral("Name"), 40}, {QStringLiteral("Address"), 2}, {QStringLiteral("Type"), 8},
            {QStringLiteral("Build"), 4}};
}

QStringList TReportModule::Module_CNGetRow() const
{
    const TModule *module = CurrentModule();
    if (!module)
        return {};
    return {module->GetCaption(), AddressToStr(module->GetMainAddress()), GetModuleInfo(module->GetTypeId()).GetName(),
            BuildToStr(module->GetBuild())};
}

// Channels of the current module that take part in actions.

void TReportModule::Channel_CNFirst() { ChannelIndex = NextChannelWithActions(0); }
void TReportModule::Channel_CNNext() { ChannelIndex = NextChannelWithActions(ChannelIndex + 1); }

// A missing module counts as the end, since NextChannelWithActions returns 0 in that case and the
// index alone would not stop the loop.
bool TReportModule::Channel_CNEOF() const
{
    const TModule *module = CurrentModule();
    return !module || ChannelIndex >= module->Channels().GetCount();
}

std::vector<TReportField> TReportModule::Channel_CNGetCols() const
{
    return {{QStringLiteral("Idx"), 2}, {QStringLiteral("Name"), 40}, {QStringLiteral("Type"), 15}};
}

QStringList TReportModule::Channel_CNGetRow() const
{
    const TChannel *channel = CurrentChannel();
    if (!channel)
        return {};
    // The module-level channel has no number of its own (the models number
    // it like their first channel): it is listed as -1, without a number.
    const bool hub = channel->GetTypeId() == chHub;
    return {hub ? QStringLiteral("-1") : QString::number(channel->GetChannelIdx()),
            hub ? channel->GetCaption() : channel->GetIndexedCaption(), ChannelTypeName(channel->GetTypeId())};
}

// Actions of the current channel, as subject and as initiator.

void TReportModule::Action_CNFirst() { ActionIndex = 0; }
void TReportModule::Action_CNNext() { ++ActionIndex; }

// ActionIndex counts within the current channel; without a channel the view has no rows.
bool TReportModule::Action_CNEOF() const
{
    const TChannel *channel = CurrentChannel();
    return !channel || ActionIndex >= channel->Actions().GetCount();
}

std::vector<TReportField> TReportModule::Action_CNGetCols() const
{
    return {{QStringLiteral("Subject"), 40}, {QStringLiteral("Action"), 40}, {QStringLiteral("Initiator"), 40}};
}

QStringList TReportModule::Action_CNGetRow() const
{
    const TChannel *channel = CurrentChannel();
    if (!channel || ActionIndex < 0 || ActionIndex >= channel->Actions().GetCount())
        return {};
    const TChannelAction &action = *channel->Actions().GetItem(ActionIndex);
    // A missing end gives an empty field. A channel without a module keeps the separator, so its
    // text starts with a comma.
    auto ends = [](const TChannel *end) {
        if (!end)
            return QString();
        const TModule *module = end->GetParent();
        return QStringLiteral("%1, %2").arg(module ? module->GetFullCaption() : QString(), end->GetFullCaption());
    };
    return {ends(action.GetSubject()), GetChannelActionText(action), ends(action.GetInitiator())};
}

void PreviewReport(QTextDocument &document, QWidget *owner)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, owner);
    // Runs each time the preview needs its pages, for instance after a change of page set-up, and
    // prints the document anew to the given printer. The document is captured by reference and
    // must live until ExecModal returns.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter *target) { document.print(target); });
    ExecModal(preview);
}
