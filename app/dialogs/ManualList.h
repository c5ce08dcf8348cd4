#pragma once

// The manuals list: an XML file whose root (any name) holds `category`
// elements; a category has display names ("name", "name-en", "name-fr",
// "name-nl"), a comma-separated "modules" list of model names, `item`
// children (a manual: names and "url-en", "url-fr", "url-nl") and nested
// categories. Other elements are ignored; a missing attribute reads as empty.
//
// This unit reads the list, adds the guides installed with the program and
// turns it into the tree the manuals window shows, filtered by module. It
// knows nothing of windows or the network (see app/ManualThread.h and
// app/ManualDialog.h).

#include <QDomDocument>
#include <QString>
#include <memory>
#include <vector>

class QAbstractButton;

// The program's language, as TVersionInfo::GetProgramLanguage numbers it.
enum class TManualLanguage { English = 0, Dutch = 1, French = 2 };

// Where the manuals come from.
struct TManualSources
{
    QString ListUrl;       // the list's http(s) address; empty: no download
    QString ProgramFolder; // holds "Manuals/manuals.xml", the guides and "LCD Icons/"
    int TransferTimeoutMs = 20000; // a download that stalls this long fails
    int ReachTimeoutMs = 5000;     // the web site's answer to the HEAD request
};

// "<ProgramFolder>/Manuals" and "<ProgramFolder>/LCD Icons".
QString ManualsFolder(const QString &programFolder);
QString IconsFolder(const QString &programFolder);

// The name of Element in Language ("name-en", "name-nl", "name-fr"); its
// "name" when that is empty.
QString GetLocalizedName(const QDomElement &element, TManualLanguage language);

// The part of Address after its last backslash, colon or slash.
QString ExtractUrlFileName(const QString &address);

// Lists nested deeper than this (elements within elements, the root
// counting as 1) are refused: no real list comes near, and the DOM parser's
// time grows with the square of the depth. The tree stops there too.
inline constexpr int MaxManualDepth = 64;

// A list read from Bytes; a null document when Bytes is empty, no XML or
// nested too deep.
QDomDocument ParseManualList(const QByteArray &bytes);

// Adds the guides found in ProgramFolder to the first category of Document
// (a new "General guides" category when it has none, a new document when it
// is null): the LCD icon overview and the action descriptions in each
// language installed. Without guides the document stays as it is.
void AddLocalGuides(QDomDocument &document, const QString &programFolder);

// The record of every node of the manuals tree.
struct TTreeData
{
    QString Name;
    bool IsItem = false; // a manual; false for a category
    QString UrlEn, UrlFr, UrlNl;
    QAbstractButton *ViewButton = nullptr; // the item's "Vue" button (the tree view's index widget)
};

struct TManualNode
{
    TTreeData Data;
    TManualNode *Parent = nullptr; // null for the root
    std::vector<std::unique_ptr<TManualNode>> Children;

    int Row() const;
    TManualNode &Add(TTreeData data);
};

// The entry chosen in the module selection: every category, the general
// guides, or the manuals of one model.
struct TManualFilter
{
    enum class TKind { All, General, Model };
    TKind Kind = TKind::All;
    QString Text; // the entry as shown ("Tout", "Général" or the model name)
};

// Whether Filter lets Category (a `category` element) through: every one
// for All; for General the one whose "name-en" is "General guides" or whose
// "modules" list holds the entry text; for Model one whose list holds the
// model name exactly.
bool AcceptsCategory(const TManualFilter &filter, const QDomElement &category);

// Adds Element below Parent: an item as a manual, an accepted category with
// its content, as a node of its own only under the All filter (else its
// manuals go straight below Parent). Counts every element it visits in
// NodeCount. Depth: of Element below the root's children; categories at
// MaxManualDepth and below are left out.
void AddXmlNode(const QDomElement &element, TManualNode &parent, const TManualFilter &filter, TManualLanguage language,
                int &nodeCount, int depth = 0);

// The tree of the children of Root under Filter.
std::unique_ptr<TManualNode> BuildManualTree(const QDomElement &root, const TManualFilter &filter,
                                             TManualLanguage language, int &nodeCount);

// One entry of an item's language menu.
struct TLanguageEntry
{
    TManualLanguage Language;
    QString Target; // what opens: the address, or the file in "Manuals/" when offline
};

// Where an Address of the list points: the address itself when the list was
// downloaded; when not, the file of its name in "Manuals/" when that exists.
QString ManualTarget(const QString &address, bool online, const QString &programFolder);

// The entries of Item, one per address it has, in the order of the
// program's Language: English, Dutch, French for an English program; Dutch,
// English, French for a Dutch one; French, English, Dutch for a French one.
std::vector<TLanguageEntry> LanguageEntries(const TTreeData &item, bool online, TManualLanguage language,
                                            const QString &programFolder);
