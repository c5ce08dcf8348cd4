/*
 * Builds the four-button panel that sets the sensor mode of analog inputs. A button stores its
 * mode in m_mode and then reports through the base class; Execute reads m_mode when it is called
 * with the channels, so the last button pressed decides what is sent.
 */
#include "tools/AnalogSensorModeFrame.h"

#include "bus/Exception.h"
#include "core/ChannelCommands.h"
#include "core/ModuleInterfaces.h"
#include "models/AnalogChannels.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TAnalogSensorModeFrame", text);
}

} // namespace

TAnalogSensorModeFrame::TAnalogSensorModeFrame(QWidget *owner) : TBaseOperationDialog(owner)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TAnalogSensorModeFrame", "Mode du capteur")));
    SetHint(Tr(QT_TRANSLATE_NOOP("TAnalogSensorModeFrame", "Mettez les canaux de capteur sur le mode désiré")));
    QHBoxLayout *row1 = AddRow();
    // The stored mode counts from 0: "Mode 1" stores 0 and "Mode 4" stores 3. Execute casts that
    // number straight to TSensorMode.
    btnMode1 = AddOperationButton(row1, Tr(QT_TRANSLATE_NOOP("TAnalogSensorModeFrame", "Mode 1")), TTrigger::Click,
                                  [this] { m_mode = 0; });
    btnMode2 = AddOperationButton(row1, Tr(QT_TRANSLATE_NOOP("TAnalogSensorModeFrame", "Mode 2")), TTrigger::Click,
                                  [this] { m_mode = 1; });
    QHBoxLayout *row2 = AddRow();
    btnMode3 = AddOperationButton(row2, Tr(QT_TRANSLATE_NOOP("TAnalogSensorModeFrame", "Mode 3")), TTrigger::Click,
                                  [this] { m_mode = 2; });
    btnMode4 = AddOperationButton(row2, Tr(QT_TRANSLATE_NOOP("TAnalogSensorModeFrame", "Mode 4")), TTrigger::Click,
                                  [this] { m_mode = 3; });
}

void TAnalogSensorModeFrame::Execute(const TChannelArray &channels)
{
    // A pass of its own before the send, so one channel without ISensorMode stops the whole
    // selection.
    for (const TChannel *channel : channels)
        if (!dynamic_cast<const ISensorMode *>(channel))
            throw Exception(QStringLiteral("Channel does not have sensor mode"));
    SendChannelSensorMode(channels, static_cast<TSensorMode>(m_mode));
}

// Accepts by class, not by ISensorMode, so Execute still has to test the interface itself.
bool TAnalogSensorModeFrame::Supports(const TChannel &channel) const
{
    return dynamic_cast<const TAnalogInChannel *>(&channel) != nullptr;
}
