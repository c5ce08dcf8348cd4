#pragma once

// Labels the configuration forms set above and under their fields.

#include <QString>

class QLabel;

// A label in a bold font.
QLabel *NewHeadingLabel(const QString &text);
// A label that wraps its text over as many lines as it needs.
QLabel *NewWordWrapLabel(const QString &text);
