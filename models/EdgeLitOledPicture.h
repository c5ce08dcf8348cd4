#pragma once

// The composition of one OLED page of the edge-lit panel with display: a
// 128 x 128 one-bit picture and the nine text lines it is drawn from. The
// picture is what goes into module memory; texts, icons, font size and bold
// flag live only in the project file and the page editor.

#include <QImage>
#include <QString>
#include <array>
#include <memory>

class QSettings;

inline constexpr int OledPictureSize = 128;  // width and height in pixels
inline constexpr int DefaultOledFontSize = 12; // points

// The font all OLED texts are drawn with. The built rule is "Ubuntu", or
// "Arial" when no font of that exact name is installed; a font named by the
// user's setting (see ChooseOledFontName) takes precedence.
QString GetOledFontName();
void SetOledFontName(const QString &name);
// The settings key naming the OLED font (empty or absent: the built rule).
inline constexpr const char *OledFontSettingKey = "Oled/FontName";
// True when the font database has a family named exactly Family.
bool IsOledFontInstalled(const QString &family);
// The font to use: Configured when it is installed, otherwise the built rule.
QString ChooseOledFontName(const QString &configured);
// Reads the setting from Settings (by default QSettings("Ostrane",
// "Tarnwell")) and stores the chosen name with SetOledFontName. Needs a
// running QGuiApplication.
void ApplyOledFontSetting(const QSettings &settings);
void ApplyOledFontSetting();

// A new black 128 x 128 one-bit picture bitmap (colour 0 black, 1 white).
QImage NewOledBitmap();

class TEdgeLitOledLine
{
public:
    explicit TEdgeLitOledLine(int index) : Index(index) {}

    void Clear();

    // A null image is no icon.
    void SetIconLeft(QImage bitmap) { IconLeft = std::move(bitmap); }
    void SetIconCenter(QImage bitmap) { IconCenter = std::move(bitmap); }
    void SetIconRight(QImage bitmap) { IconRight = std::move(bitmap); }

    bool HasIcon() const { return !IconLeft.isNull() || !IconCenter.isNull() || !IconRight.isNull(); }
    bool HasText() const { return !TextLeft.isEmpty() || !TextCenter.isEmpty() || !TextRight.isEmpty(); }

    QString TextLeft;
    QString TextCenter;
    QString TextRight;
    int Index;
    QImage IconLeft;
    QImage IconCenter;
    QImage IconRight;
};

// Exactly nine lines, with Index 0 to 8.
class TEdgeLitLines
{
public:
    static constexpr int LineCount = 9;

    TEdgeLitLines();

    int GetCount() const { return LineCount; }
    // Raises an Exception for an index outside 0..8.
    TEdgeLitOledLine &GetLine(int index);
    const TEdgeLitOledLine &GetLine(int index) const;

private:
    std::array<std::unique_ptr<TEdgeLitOledLine>, LineCount> m_lines;
};

class TEdgeLitOledPicture
{
public:
    TEdgeLitOledPicture();

    // Black bitmap, font size 12, not bold, every line emptied.
    void Clear();
    std::unique_ptr<TEdgeLitOledPicture> Clone() const;

    int GetFontSize() const { return m_fontSize; }
    // 0 stores DefaultOledFontSize.
    void SetFontSize(int value) { m_fontSize = value == 0 ? DefaultOledFontSize : value; }

    const QImage &GetBitmap() const { return m_bitmap; }
    QImage &Bitmap() { return m_bitmap; }
    // Takes the bitmap read from module memory.
    void SetBitmap(QImage bitmap) { m_bitmap = std::move(bitmap); }

    TEdgeLitLines &Lines() { return m_lines; }
    const TEdgeLitLines &Lines() const { return m_lines; }

    bool Bold = false;

private:
    QImage m_bitmap;
    TEdgeLitLines m_lines;
    int m_fontSize = DefaultOledFontSize;
};
