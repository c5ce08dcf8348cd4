#pragma once

class TChannel;
class TChannelAction;

// A row of the action views: a channel heading or one channel action.
enum class TActionNodeKind : unsigned char { akGroup = 0, akAction = 1 };

struct ActionNode
{
    TActionNodeKind Kind = TActionNodeKind::akGroup;
    // The action of an action row; nil for a heading. Not owned.
    TChannelAction *Action = nullptr;
    // The selected channel the row belongs to. Not owned.
    TChannel *Channel = nullptr;
};

// The two action views: initiator actions ("Comme initiateur") and subject
// actions ("Comme objet").
enum class TActionViewId : unsigned char { Initiator, Subject };
