#pragma once

// Texts of action parameter values: how the one-byte value of each parameter
// kind reads in action lists, descriptions, the report and the parameter
// editors. Every routine here is a pure function of its arguments, except
// that the palette-colour and edge-lit page names come from the edge-lit
// panel models through the two name sources below.

#include "core/Enums.h"

#include <QString>
#include <QStringList>

class TBrindoActionParameter;
class TChannel;
class TChannelAction;
class TModule;

// "Alerte 1", "Alerte 2", "Lever du soleil", "Coucher du soleil".
const QStringList &AlarmSourceNames();
// "Pas d'action", "Jusqu'à l'étape de programme suivante", "Temps de sommeil par défaut".
const QStringList &SleepTimeNames();

// Seconds a delay code stands for (codes 1-254; 0 or less gives 0, 255 or
// more the 3-day ceiling of code 254). Program-step durations use the same scale.
int DelayCodeToSeconds(int code);
// Seconds a blind delay code stands for: as the delay scale up to code 149,
// then 14 minutes flat.
int BlindDelayCodeToSeconds(int code);

QString FormatDelayCode(int value);
QString FormatDelay10ms(int value);
QString FormatBlindDelay(int value);
QString FormatPercentage(int value);
QString FormatShutterPosition(int value);
QString FormatDimTime(int value);
QString FormatEdges(int value);
QString FormatPage(int value);
QString FormatEnabled(bool value);
QString FormatPriority(int value);
QString FormatPaletteColour(const TModule *module, int colour);
QString FormatColourNumber(int colour);
QString FormatUnlockPage(const TModule *module, int page);
QString FormatAlarmSource(int value);
QString FormatSleepTime(int value);

// The text of a value of the given kind. A module (that of the channel the
// parameter belongs to, or nil) selects palette names and plain page numbers.
// Kinds without a rule, the composite kinds among them, give an empty text.
QString FormatParameterValue(TBrindoActionParameterType kind, int value, const TModule *module = nullptr);

// The text of the parameter's Value by its kind; the channel (nil allowed)
// gives the module for palette names and page numbers.
QString GetParameterValueText(const TChannel *channel, const TBrindoActionParameter &parameter);

// One-line text of a stored action: the full number and name of its catalogue
// map. Raises the catalogue's exception when the subject's module has no
// catalogue row for the action's code.
QString GetChannelActionText(const TChannelAction &action);

// Name sources installed by the edge-lit panel models at start-up.
// PaletteColourNameFunc gives the name of palette entry `colour` of a panel;
// EdgeLitPageNameFunc the display name of an edge-lit page code, as the page
// list built without a module names it. While a source is not installed the
// colour reads as its number and the page as its code.
using TPaletteColourNameFunc = QString (*)(const TModule &module, int colour);
using TEdgeLitPageNameFunc = QString (*)(int pageCode);
extern TPaletteColourNameFunc PaletteColourNameFunc;
extern TEdgeLitPageNameFunc EdgeLitPageNameFunc;
