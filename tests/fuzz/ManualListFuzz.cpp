// Fuzz target of the manuals list reader: whatever the bytes, the reader
// gives a document or none; the local guides always end up in it; and the
// tree of every filter holds only what the whole list holds: a filtered tree
// is flat (manuals only) and never has more manuals than the whole tree.
#include "app/dialogs/ManualList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

// A program folder with the icon overview and the French action guides.
const QString &ProgramFolder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        QDir(dir.path()).mkpath(QStringLiteral("Manuals"));
        QDir(dir.path()).mkpath(QStringLiteral("LCD Icons"));
        for (const char *name : {"LCD Icons/guide_xgl4e_01_lcd_icons.html", "Manuals/guide_brindo_actions_by_module_fr.html",
                                 "Manuals/guide_brindo_actions_descriptions_fr.html"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            if (!file.open(QIODevice::WriteOnly))
                std::abort();
        }
        return true;
    }();
    (void)made;
    static const QString path = dir.path();
    return path;
}

void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

struct TCount
{
    int Items = 0;
    int Categories = 0;
};

TCount Count(const TManualNode &node)
{
    TCount count;
    for (const auto &child : node.Children) {
        if (child->Parent != &node)
            Fail("a node with the wrong parent");
        if (child->Data.IsItem) {
            ++count.Items;
            if (!child->Children.empty())
                Fail("a manual with rows below it");
            // Every address gives one menu entry, in each language.
            const int addresses = !child->Data.UrlEn.isEmpty() + !child->Data.UrlFr.isEmpty() + !child->Data.UrlNl.isEmpty();
            for (const TManualLanguage language : {TManualLanguage::English, TManualLanguage::Dutch, TManualLanguage::French})
                if (static_cast<int>(LanguageEntries(child->Data, false, language, ProgramFolder()).size()) != addresses)
                    Fail("menu entries and addresses differ");
        } else {
            ++count.Categories;
        }
        const TCount below = Count(*child);
        count.Items += below.Items;
        count.Categories += below.Categories;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_manuals";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    QDomDocument document = ParseManualList(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    const bool hadCategory = !document.isNull() && !document.documentElement().firstChildElement(QStringLiteral("category")).isNull();
    AddLocalGuides(document, ProgramFolder());
    if (document.isNull())
        Fail("the local guides made no document");

    const QDomElement root = document.documentElement();
    int nodes = 0;
    const auto all = BuildManualTree(root, {TManualFilter::TKind::All, QStringLiteral("Tout")}, TManualLanguage::French, nodes);
    const TCount whole = Count(*all);
    if (whole.Items < 2)
        Fail("the local guides are missing from the tree");
    if (!hadCategory && whole.Categories < 1)
        Fail("no category for the local guides");

    for (const TManualFilter &filter : {TManualFilter{TManualFilter::TKind::General, QString::fromUtf8("Général")},
                                        TManualFilter{TManualFilter::TKind::Model, QStringLiteral("XRL4")},
                                        TManualFilter{TManualFilter::TKind::Model, QString()}}) {
        int filteredNodes = 0;
        const auto tree = BuildManualTree(root, filter, TManualLanguage::English, filteredNodes);
        const TCount counted = Count(*tree);
        if (counted.Categories != 0)
            Fail("a filtered tree shows a category");
        if (counted.Items > whole.Items || filteredNodes > nodes)
            Fail("a filtered tree holds more than the whole list");
    }
    return 0;
}
