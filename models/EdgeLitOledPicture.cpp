/*
 * Holds the parts of one page, its bitmap, lines, font size and bold flag, and clears or
 * deep-copies them; it also chooses the font for the texts. The font name is a single shared
 * value: a configured name is checked against the installed families and the outcome stored for
 * later calls of GetOledFontName. Changing a line does not redraw the bitmap.
 */
#include "EdgeLitOledPicture.h"

#include "bus/Exception.h"
#include "core/OledFont.h"

#include <QFontDatabase>
#include <QSettings>

QString GetOledFontName() { return OledFontName; }

void SetOledFontName(const QString &name) { OledFontName = name; }

bool IsOledFontInstalled(const QString &family)
{
    // The comparison is case-sensitive, so "arial" does not match "Arial".
    return !family.isEmpty() && QFontDatabase::families().contains(family);
}

QString ChooseOledFontName(const QString &configured)
{
    if (IsOledFontInstalled(configured))
        return configured;
    return SelectOledFontName(QFontDatabase::families());
}

void ApplyOledFontSetting(const QSettings &settings)
{
    // A missing key yields an empty string, which counts as not installed and so leads to the
    // built rule.
    SetOledFontName(ChooseOledFontName(settings.value(QLatin1String(OledFontSettingKey)).toString()));
}

void ApplyOledFontSetting()
{
    ApplyOledFontSetting(QSettings(QStringLiteral("Ostrane"), QStringLiteral("Tarnwell")));
}

QImage NewOledBitmap()
{
    QImage bitmap(OledPictureSize, OledPictureSize, QImage::Format_Mono);
    bitmap.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // QImage leaves new pixels uninitialised; index 0 is the black entry of the table set above.
    bitmap.fill(0);
    return bitmap;
}

void TEdgeLitOledLine::Clear()
{
    // Index stays, as it is the line's position and not content.
    TextLeft.clear();
    TextCenter.clear();
    TextRight.clear();
    IconLeft = QImage();
    IconCenter = QImage();
    IconRight = QImage();
}

TEdgeLitLines::TEdgeLitLines()
{
    for (int i = 0; i < LineCount; ++i)
        m_lines[static_cast<size_t>(i)] = std::make_unique<TEdgeLitOledLine>(i);
}

TEdgeLitOledLine &TEdgeLitLines::GetLine(int index)
{
    // Shares the range check of the const overload. Casting const away is allowed because this
    // overload runs only on a non-const object.
    return const_cast<TEdgeLitOledLine &>(static_cast<const TEdgeLitLines *>(this)->GetLine(index));
}

const TEdgeLitOledLine &TEdgeLitLines::GetLine(int index) const
{
    if (index < 0 || index >= LineCount)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_lines[static_cast<size_t>(index)];
}

TEdgeLitOledPicture::TEdgeLitOledPicture() : m_bitmap(NewOledBitmap()) {}

void TEdgeLitOledPicture::Clear()
{
    // A new bitmap, not a refill, because SetBitmap may have left one of another size or format.
    m_bitmap = NewOledBitmap();
    m_fontSize = DefaultOledFontSize;
    Bold = false;
    for (int i = 0; i < TEdgeLitLines::LineCount; ++i)
        m_lines.GetLine(i).Clear();
}

std::unique_ptr<TEdgeLitOledPicture> TEdgeLitOledPicture::Clone() const
{
    auto clone = std::make_unique<TEdgeLitOledPicture>();
    // Deep copies: the clone's images never share pixels with the source.
    clone->m_bitmap = m_bitmap.copy();
    for (int i = 0; i < TEdgeLitLines::LineCount; ++i) {
        const TEdgeLitOledLine &from = m_lines.GetLine(i);
        TEdgeLitOledLine &to = clone->m_lines.GetLine(i);
        to.TextLeft = from.TextLeft;
        to.TextCenter = from.TextCenter;
        to.TextRight = from.TextRight;
        to.IconLeft = from.IconLeft.copy();
        to.IconCenter = from.IconCenter.copy();
        to.IconRight = from.IconRight.copy();
    }
    // The setter turns 0 into the default, but a stored size is never 0, so it arrives unchanged.
    clone->SetFontSize(m_fontSize);
    clone->Bold = Bold;
    return clone;
}
