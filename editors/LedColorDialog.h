#pragma once

// The colour picker of an edge-lit panel's palette entry: red, green and
// blue on three painted bars with thumbs, spin edits and a hex field
// (RRGGBB), a brightness bar in percent, the entry's name and remark, and
// "Envoyer", which shows the colour on the real module's edge LEDs. The
// dialog never writes the palette: its owner reads ColorPalette after OK.
//
// CurrentColor is a screen colour: red in bits 0-7, green 8-15, blue 16-23.
// Closing ends the preview on the module; after "Envoyer" it first sends
// the entry the project holds, so the module is left with the project's
// colour whatever the way out.

#include <QDialog>
#include <QImage>

#include <array>
#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class TColorPalette;
class TEdgeLit;

// A painted colour bar: its image, and the mouse reported as x in the bar.
class TColorBar : public QWidget
{
    Q_OBJECT

public:
    explicit TColorBar(QWidget *parent = nullptr);
    QImage Image;

signals:
    void Pressed(int x);
    void Moved(int x);
    void Released(int x);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The small marker above a bar; it reports the pointer in global coordinates.
class TColorThumb : public QWidget
{
    Q_OBJECT

public:
    explicit TColorThumb(QWidget *parent = nullptr);

signals:
    void Pressed();
    void Moved(QPoint global);
    void Released();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The preview box.
class TColorPreview : public QWidget
{
public:
    explicit TColorPreview(QWidget *parent = nullptr);
    std::uint32_t Color = 0;
    // Fill, or the black and white pixel pattern for black, and the frame.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TLedColorDialog : public QDialog
{
    Q_OBJECT

public:
    enum TChannel { chRed, chGreen, chBlue };

    TLedColorDialog(QWidget *owner, int index, TEdgeLit *module);
    ~TLedColorDialog() override;

    // A new entry from the controls (Editable, brightness from the percent).
    std::unique_ptr<TColorPalette> ColorPalette() const;
    // Loads the controls from Entry, raising no change handler.
    void SetColorPalette(const TColorPalette &entry);

    int Index() const { return m_index; }
    std::uint32_t CurrentColor() const { return m_currentColor; }
    bool PreviewStarted() const { return m_previewStarted; }
    int ChannelValue(TChannel channel) const;

    void btnSetClick();

    std::array<TColorBar *, 3> panels{};
    std::array<TColorThumb *, 3> sliders{};
    QSpinBox *sREdit = nullptr;
    QSpinBox *sGEdit = nullptr;
    QSpinBox *sBEdit = nullptr;
    QLineEdit *sEditHex = nullptr;
    TColorPreview *SelectedPanel = nullptr;
    QSlider *trackbarBrightness = nullptr;
    QLabel *lblCurrBrightness = nullptr;
    QLineEdit *txtName = nullptr;
    QLineEdit *txtRemark = nullptr;
    QPushButton *btnSet = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    static constexpr int BarWidth = 300;
    static constexpr int BarHeight = 22;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetChannelFromBar(int channel, int x);
    void ColorChangedFromBars();
    void SpinEditChange();
    void HexEditChange();
    void WriteSpinEdits();
    void WriteHex();
    void DrawBars();
    void MoveThumbs();
    void ShowBrightness();

    TEdgeLit *m_module;
    int m_index;
    std::uint32_t m_currentColor = 0;
    bool m_previewStarted = false;
    bool m_loading = false;
    std::array<bool, 3> m_dragging{};
};
