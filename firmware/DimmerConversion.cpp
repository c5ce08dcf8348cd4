#include "firmware/DimmerConversion.h"

#include "app/project/ChannelTexts.h"
#include "bus/Diagnostics.h"
#include "catalogue/ParameterTexts.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"

#include <QCoreApplication>
#include <algorithm>
#include <vector>

namespace {

// Old code -> new code, for every old code but 3.
struct TCodeRow
{
    int Old;
    int New;
};
constexpr TCodeRow CodeTable[] = {{0, 1}, {1, 6}, {2, 11}, {4, 32}, {5, 23}, {6, 26}, {7, 31}};

// Old code 3 by the MODE switch (0-7; 8-15 as 0-7), with a TIME other than 0.
constexpr std::array<int, 8> ModeCodes{16, 18, 29, 30, 33, 10, 5, 15};

constexpr int TimedCode = 3;

QString FillArguments(const char *format, const QStringList &arguments)
{
    return FillPlaceholders(QString::fromLatin1(format), arguments);
}

// The action's text; an action whose code the catalogue does not know for
// its channel is named by its code, as the action views do.
QString ActionText(const TChannelAction &action)
{
    try {
        return GetChannelActionText(action);
    } catch (const std::exception &) {
        return FillPlaceholders(QCoreApplication::translate("TMainForm", "Action inconnue (%d)"),
                                {QString::number(action.GetActionCode())});
    }
}

} // namespace

std::optional<int> ConvertDimmerCode(int oldCode, int time, int mode)
{
    if (oldCode == TimedCode) {
        if (time == 0)
            return 0;
        return ModeCodes[static_cast<size_t>(mode & 7)];
    }
    for (const TCodeRow &row : CodeTable)
        if (row.Old == oldCode)
            return row.New;
    return std::nullopt;
}

TDimmerConversion::TDimmerConversion(TModule &oldDimmer, TModule &newDimmer, int time, int mode)
    : m_old(oldDimmer), m_new(newDimmer), m_time(std::clamp(time, 0, 15)), m_mode(std::clamp(mode, 0, 15))
{
}

const QStringList &TDimmerConversion::Run()
{
    const auto delay = static_cast<std::uint8_t>(DimmerTimeTable[static_cast<size_t>(m_time)]);
    std::vector<TModule *> touched{&m_new};
    m_log << FillArguments("Starting conversion for module <%s>", {m_old.GetFullCaption()});
    m_log << FillArguments("Found %d channel(s)", {QString::number(m_old.Channels().GetCount())});
    for (int i = 0; i < m_old.Channels().GetCount(); ++i) {
        TChannel *channel = m_old.Channels().GetItem(i);
        // The actions as they are now: those added below may land in this
        // same list (an action from the dimmer to itself).
        std::vector<TChannelAction *> actions;
        for (int a = 0; a < channel->Actions().GetCount(); ++a)
            actions.push_back(channel->Actions().GetItem(a));
        m_log << FillArguments("Channel <%s> has %d action(s)..", {channel->GetFullCaption(), QString::number(actions.size())});
        for (TChannelAction *action : actions) {
            const std::optional<int> code = ConvertDimmerCode(action->GetActionCode(), m_time, m_mode);
            if (!code) {
                m_log << FillArguments("Skipped action <%s>", {ActionText(*action)});
                continue;
            }
            if (i >= m_new.Channels().GetCount()) {
                qCDebug(lcDebugOutput).noquote() << QStringLiteral("Dimmer conversion: %1 has no channel %2")
                                                        .arg(m_new.GetFullCaption())
                                                        .arg(i + 1);
                m_log << FillArguments("Skipped action <%s>", {ActionText(*action)});
                continue;
            }
            TChannel *target = m_new.Channels().GetItem(i);
            TChannelAction *added = nullptr;
            // Each action is asked of the table it goes to, with the ones
            // before it made and the old dimmer's still there: the old
            // dimmer may stay in the project.
            try {
                if (action->GetSubject() == channel) {
                    std::array<std::uint8_t, 3> parameters{};
                    const int old = action->GetActionCode();
                    if (old == TimedCode && m_time != 0) {
                        parameters[0] = delay;
                        if (m_mode == 7 || m_mode == 15)
                            parameters[1] = delay;
                    } else if (old == 5 || old == 6) {
                        parameters[0] = delay;
                    } else if (old == 7) {
                        parameters[0] = delay;
                        parameters[2] = action->GetParam(0);
                    }
                    added = target->Actions().AddIfRoom(action->GetInitiator(), *code, parameters, &m_leftOut);
                } else {
                    TChannel *subject = action->GetSubject();
                    added = subject->Actions().AddIfRoom(
                        target, action->GetActionCode(), {action->GetParam(0), action->GetParam(1), action->GetParam(2)},
                        &m_leftOut);
                    if (added) {
                        if (TModule *module = subject->GetParent();
                            module && std::find(touched.begin(), touched.end(), module) == touched.end())
                            touched.push_back(module);
                    }
                }
            } catch (const std::exception &e) {
                qCDebug(lcDebugOutput).noquote() << QStringLiteral("Dimmer conversion: %1").arg(QString::fromUtf8(e.what()));
                added = nullptr;
            }
            if (!added) {
                m_log << FillArguments("Skipped action <%s>", {ActionText(*action)});
                continue;
            }
            m_log << FillArguments("Found action <%s> in <%s>", {ActionText(*action), m_old.GetFullCaption()});
            m_log << FillArguments("Added action to <%s> in <%s>", {ActionText(*added), m_new.GetFullCaption()});
        }
    }
    m_new.SetCaption(m_old.GetCaption());
    // The modules that received actions hold them in their images.
    for (TModule *module : touched)
        module->SaveToMemory();
    m_log << QStringLiteral("Process complete.");
    return m_log;
}
