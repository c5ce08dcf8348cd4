#pragma once

// "Légende pour l'arbre de navigation": what each icon of the navigator
// means, with the navigator's own pictures.

#include "app/services/ImageLookups.h"

#include <QDialog>
#include <vector>

class QPushButton;
class QScrollArea;

// One icon of a legend row: a picture list and an entry of it.
struct TLegendIcon
{
    TImageList List;
    int Index;
};

struct TLegendRow
{
    enum TKind { Heading, Row, DownloadRow };
    TKind Kind;
    const char *Text;
    std::vector<TLegendIcon> Icons;
    const char *LinkText = nullptr; // DownloadRow: the linked words after Text
};

// The rows top to bottom: two headings and the explained icons.
const std::vector<TLegendRow> &TreeLegendRows();
// What an entry of the options picture list means, as the legend says it
// (translated); empty for an entry the legend does not explain.
QString OptionsImageHint(int index);

class TTreeLegendForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTreeLegendForm(QWidget *owner = nullptr);

    QScrollArea *ScrollBox = nullptr;
    QPushButton *btnClose = nullptr;
};
