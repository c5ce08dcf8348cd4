/*
 * Holds the table of released firmware builds and turns it into lists per module type that tell
 * which builds exist, which are excluded and which carry a note. BuildHistory splits each row into
 * tokens, adds all builds of the row first and sets the marks afterwards. The history's lists own
 * their entries, while query results are lists that only point at them, so a result must not
 * outlive the history. Order in the table matters, because the last entry of a list counts as its
 * newest build.
 */
#include "firmware/FirmwareHistory.h"

#include "bus/Exception.h"
#include "core/Enums.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace {

// The release notes, as the user reads them.
const char *const ReleaseNotes[] = {
    QT_TRANSLATE_NOOP("TFirmwareLoader", "Correction de bugs concernant sélection de banque de mémoire (utilisé p.ex. dans les étapes de programme)"),
    QT_TRANSLATE_NOOP("TFirmwareLoader", "Correction de bugs concernant l'horloge en temps réel (utilisé p.ex. dans les étapes de programme)"),
    QT_TRANSLATE_NOOP("TFirmwareLoader", "Correction de bugs concernant capteurs à courbe inverse, et valeurs de seuils pour mode actif."),
    QT_TRANSLATE_NOOP("TFirmwareLoader", "Corrige un problème concernant la sauvegarde incorrecte du jour (utilisé dans p.ex. des étappes de programme)"),
    QT_TRANSLATE_NOOP("TFirmwareLoader", "Résout le problème de quantité excessive de paquets sur le bus après la synchronisation de l'heure."),
    QT_TRANSLATE_NOOP("TFirmwareLoader", "Fixed an issue where the touch would not correctly initialize."),
    QT_TRANSLATE_NOOP("TFirmwareLoader", "Résout un problème avec le mode bouton du thermostat."),
    QT_TRANSLATE_NOOP("TFirmwareLoader", "Fixed an issue where modules does not get priority on the bus."),
    QT_TRANSLATE_NOOP("TFirmwareLoader", "Fixes issue with the 'On delay' parameter in actions."),
};

// The note number is a position in ReleaseNotes, so new notes go at the end of that array: one
// inserted earlier would shift the numbers already used in the table. It must lie between 1 and
// the length of the array, as BuildHistory uses it directly as an index.
struct TReleaseRow
{
    TModuleType Type;
    // Builds in hexadecimal, in release order. "x" after a build marks it
    // excluded, "N<k>" gives it release note k (1-based).
    const char *Builds;
};

// Types in this order; duplicates and the one build out of order (0806 of
// XSH2) are part of the record.
const TReleaseRow ReleaseTable[] = {
    {XBT8, "0627 0649 0721 0736"},
    {XRL1, "0633 0648 0702 0721 0734 0736 0814"},
    {XSH1, "0633 0648 0702 0721 0734 0735 0743 0804 0812 0815"},
    {XDI6, "0607 0649 0721 0736"},
    {XDV1, "0650 0702 0721 0734 0735 0743 0819 0917 1005 1006"},
    {XRL4, "0633 0647 0651 0717 0720 0721 0733 0734 0735 0736 0742 0743 0805 0806 0811 0812 0817 0818 1019 1022 "
           "1026 1105 1106"},
    {XSH2, "0633 0648 0701 0720 0721 0733 0734 0745 0806 0742 0743 0801 0802 0805 0806 0811 0812 0815 0816"},
    {XIF8, "1112"},
    {XBT4D, "0649 0708 0710 0723 0733 0734 0738 0741 0743 0825"},
    {XTM1, "0909 0922 0923 0924 0925 0926 0927 0948 0949 1001 1116 1151 1204 1247"},
    {XTM1C, "0928 0950 0952 1001 1234"},
    {XDV1B, "0917 0929 0947 1005 1006 1016 1018 1219"},
    {XRL4B, "1034 1049 1102 1105 1217 1325 1327 1409 1927"},
    {XRL4C, "1034 1049 1102 1105 1217 1325 1327 1409 1927"},
    {XDV4, "1045 1051 1105 1201 1219 1434 1439 1443 1509 1915"},
    {XLC1, "1250 1306 1307 1323"},
    {XDV1C, "1046"},
    {XDV1D, "1108 1201 1410 1514 1915"},
    {XBT8B, "1126 1204 1220 1235 1239 1247 1342 1350 1409 1424 1439 1822"},
    {XBT6, "1126 1204 1220 1235 1239 1247 1342 1350 1409 1424 1439 1822"},
    {XBT2, "1208 1220 1235 1239 1247 1342 1350 1409 1424 1439 1822"},
    {XRX4, "1133 1147 1409"},
    {XRL1B, "1325 1409"},
    {XSH1B, "1318 1534 1817"},
    {XSH2B, "1223 1235 1247 1318 1321 1325 1409 1534 1627 1647 1720 1809 1816 1935N9"},
    {XGL1, "1316 1347 1350 1408 1436 1451 1521 1626 1640 1720N1 1803 1817 1822 1845 1917"},
    {XGL2, "1309 1310 1314 1315 1316 1319 1346 1347 1349 1350 1407 1408 1436 1437 1450 1451 1520 1521 1625 1626 "
           "1639 1640 1719N1 1720N1 1803 1803 1817 1818 1822 1823 1844 1845 1916 1917"},
    {XGL4, "1309 1310 1314 1315 1316 1347 1350 1415 1436 1451 1521 1626 1640 1720N1 1803 1817 1822 1845 1917"},
    {XGL4D, "1312 1313 1314 1315 1316 1321 1325 1350 1423 1434 1436 1448 1449 1451 1507 1521 1803 1817 1845 1917"},
    {XDI7, "1241 1247 1324 1342 1350 1409 1424 1426 1429 1439 1537 1822"},
    {XGL4H, "1321 1325 1350 1423 1434 1436 1448 1449 1451 1507 1521 1803 1817 1917"},
    {XGL4E, "1423 1434 1436 1448 1449 1451 1507 1521 1612 1640 1642 1720N1 1803 1817 1822 1825 1833 1845 1917"},
    {XRL1C, "1422"},
    {XMS1, "1607 1612 1616 1626 1745 1817N2"},
    {XMS2, "1519 1526 1551x 1604 1612 1616 1626 1817"},
    {XMS3, "1519 1526 1551x 1604 1612 1616 1626 1817"},
    {XGL4M, "1612 1626 1640 1720N1 1817 1822 1845 1917"},
    {XSH1C, "1522 1523 1526 1527 1534x 1535 1720 1809 1816 1817x 1934xN9 1935"},
    {XDV1E, "1515 1915"},
    {XRX8, "1525 1936"},
    {XWS1, "1626"},
    {XAI4, "1738 1818N3 1950"},
    {XSI1, "1751 1817N2"},
    {XEG1, "1847 1903N4 1913 1917 1920 1921 1925 1927 1929 1937 1948"},
    {XEG2, "1847 1903N4 1913 1917 1920 1921 1925 1927 1929 1937 1948"},
    {XEG4, "1847 1903N4 1913 1917 1920 1921 1925 1927 1929 1937 1948"},
    {XEG4D, "1850 1903N4 1913 1917 1920 1921 1925 1927 1928 1929 1937 1939N5 1948 1950 2012"},
    {XEG2M, "1925 1927 1929 1937 1948"},
    {XGW1, "1902 1908 1912 1913 1939N8 1948 2037"},
    {XGL1_2, "1840 1845 1847 1905N6 1917"},
    {XGL2_2, "1840 1841 1845 1847 1905N6 1917"},
    {XGL4_2, "1840 1845 1847 1905N6 1917 2020N7"},
    {XGL4E_2, "1833 1845 1847 1905N6 1917"},
    {XGL4M_2, "1840 1845 1847 1905N6 1917"},
    {XGW3, "1902 1908 1912 1913 1939N8 1948 2037"},
    {XGW2, "1902 1908 1912 1913 1939N8 1948 2037"},
    {XRL1D, "1920 1927 1936"},
    {XKY8, "1914 1921 1923 1927 1937"},
    {XDI8, "1914 1921 1923 1929 1937"},
    {XBT4, "1914 1921 1923 1929 1937 2011"},
};

} // namespace

// A list that does not own its entries leaves them to the history they came from.
TFirmwareHistoryList::~TFirmwareHistoryList()
{
    if (m_owning)
        for (TFirmwareHistory *entry : m_items)
            delete entry;
}

TFirmwareHistory *TFirmwareHistoryList::AddBuild(int build)
{
    // A list that does not own its entries never makes any.
    if (!m_owning)
        throw Exception(QStringLiteral("AddBuild on a list that does not own its entries"));
    // The unique_ptr holds the entry until the vector has taken it, so nothing leaks should
    // push_back throw. Only then does ownership pass to the list, whose destructor deletes the
    // entry.
    auto entry = std::make_unique<TFirmwareHistory>(build);
    m_items.push_back(entry.get());
    return entry.release();
}

// An owning list deletes what it holds, so an entry that belongs to another list may only go into
// one that does not own.
void TFirmwareHistoryList::Add(TFirmwareHistory *entry)
{
    m_items.push_back(entry);
}

// Lets a caller ask before using GetByBuild, which raises for an unknown build. The whole list is
// searched, since builds need not be in rising order.
bool TFirmwareHistoryList::ContainsBuild(int build) const
{
    return std::any_of(m_items.begin(), m_items.end(), [build](const TFirmwareHistory *e) { return e->GetBuild() == build; });
}

TFirmwareHistory *TFirmwareHistoryList::GetByBuild(int build) const
{
    for (TFirmwareHistory *entry : m_items)
        if (entry->GetBuild() == build)
            return entry;
    // Only the number is put in capitals: build 0x64A gives "Build 064A does not exist!".
    throw Exception(QStringLiteral("Build ") + QStringLiteral("%1").arg(build, 4, 16, QLatin1Char('0')).toUpper()
                    + QStringLiteral(" does not exist!"));
}

TFirmwareHistory *TFirmwareHistoryList::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<size_t>(index)];
}

// The lists sit behind unique_ptr, so a returned reference stays valid when a later call makes the
// vector grow. A new list is owning, which AddBuild requires.
TFirmwareHistoryList &TModuleFirmwareHistory::GetTypeHistory(int typeId)
{
    for (const auto &list : m_items)
        if (list->GetTypeId() == typeId)
            return *list;
    m_items.push_back(std::make_unique<TFirmwareHistoryList>(typeId, true));
    return *m_items.back();
}

const TFirmwareHistoryList &TModuleFirmwareHistory::FindTypeHistory(int typeId) const
{
    // One empty list shared by all unknown types, so its type id is -1 and not the one asked for.
    // Callers can loop over it or ask for its latest entry without testing for a missing type.
    static const TFirmwareHistoryList none(-1, true);
    for (const auto &list : m_items)
        if (list->GetTypeId() == typeId)
            return *list;
    return none;
}

// Appends to what the history already holds, so it expects an empty one: a second run would add
// the builds again.
void BuildHistory(TModuleFirmwareHistory &history)
{
    for (const TReleaseRow &row : ReleaseTable) {
        TFirmwareHistoryList &list = history.GetTypeHistory(row.Type);
        struct TMark
        {
            int Build;
            bool Excluded;
            int Note;
        };
        std::vector<TMark> marks;
        const QStringList tokens = QString::fromLatin1(row.Builds).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Example: 1934xN9 gives the build from its first four characters and the mark xN9. The N
        // stands at position 1, so the note is 9, and the x makes the build excluded. A plain
        // token such as 1935 has an empty mark and note 0, and leaves nothing in marks.
        for (const QString &token : tokens) {
            // The digits are read as hexadecimal: 0649 becomes 0x0649, which is 1609 in decimal.
            // Builds read this way still compare in the order of their printed digits.
            const int build = token.left(4).toInt(nullptr, 16);
            list.AddBuild(build);
            const QString mark = token.mid(4);
            const int noteAt = mark.indexOf(QLatin1Char('N'));
            const int note = noteAt < 0 ? 0 : mark.mid(noteAt + 1).toInt();
            if (mark.contains(QLatin1Char('x')) || note > 0)
                marks.push_back({build, mark.contains(QLatin1Char('x')), note});
        }
        // Marks go to the first entry of their build.
        for (const TMark &mark : marks) {
            // GetByBuild cannot raise here, since the loop above added each marked build to this
            // list. IsUpgradable looks a build up the same way and so sees the entry that carries
            // the mark.
            TFirmwareHistory *entry = list.GetByBuild(mark.Build);
            if (mark.Excluded)
                entry->SetFlag();
            // Note 9 is ReleaseNotes[8]. The text is translated once, here, so a translator has to
            // be installed before the history is built. The context must be the one given to
            // QT_TRANSLATE_NOOP, or no translation is found and the text stays as written in the
            // array.
            if (mark.Note > 0)
                entry->SetReleaseNote(QCoreApplication::translate("TFirmwareLoader", ReleaseNotes[mark.Note - 1]));
        }
    }
}
