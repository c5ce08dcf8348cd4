#pragma once

// Per-model data that a module's memory image does not hold and that only
// the project file keeps: the texts, colours and icons of OLED pages, the
// remarks of palette colours, analog calibration words and the touch print
// revision. A model class that owns such data implements the matching
// interface; the project reads, writes, copies and compares the data only
// through it. Icons travel as images (a null image is no icon).

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>

// One page of an OLED glass panel.
struct TOledPageFileData
{
    static constexpr int TextCount = 9; // slots: centre row, bottom row, top row
    static constexpr int IconCount = 4; // top-left, top-right, bottom-left, bottom-right

    bool Visible = false;         // the page is shown (from the memory image; not stored)
    bool HasReceivedData = false; // the page picture in the memory image is valid
    std::int32_t ForeColor = 0;
    std::int32_t BackColor = 0;
    bool Bold = false;
    bool HorizontalDivider = false;
    bool VerticalDivider = false;
    std::array<QString, TextCount> Texts;
    std::array<QImage, IconCount> Icons;

    bool operator==(const TOledPageFileData &other) const = default;
};

class IOledPagesFileData
{
public:
    virtual ~IOledPagesFileData() = default;
    virtual int GetOledPageCount() const = 0;
    virtual TOledPageFileData GetOledPageFileData(int page) const = 0;
    // Visible is the model's own and is not taken from Data.
    virtual void SetOledPageFileData(int page, const TOledPageFileData &data) = 0;
};

// The remarks of an edge-lit panel's palette colours (the colours are in memory).
class IColorPaletteRemarks
{
public:
    virtual ~IColorPaletteRemarks() = default;
    virtual int GetPaletteCount() const = 0;
    virtual QString GetPaletteRemark(int index) const = 0;
    virtual void SetPaletteRemark(int index, const QString &remark) = 0;
};

// The calibration words of the analog inputs, each with its received flag.
class ICalibrationFileData
{
public:
    static constexpr int InputCount = 4;
    static constexpr int WordCount = 11;

    virtual ~ICalibrationFileData() = default;
    // Every word of every input has been received.
    virtual bool HasReceivedCalibrationData() const = 0;
    virtual bool GetCalibrationReceived(int input, int index) const = 0;
    virtual std::int32_t GetCalibrationWord(int input, int index) const = 0;
    // Stores the word and sets its received flag.
    virtual void SetCalibrationWord(int input, int index, std::int32_t value) = 0;
};

// The touch print revision of a panel with a capacitive touch controller;
// it is read through ICapParameters.
class ITouchPrintRevisionFileData
{
public:
    virtual ~ITouchPrintRevisionFileData() = default;
    virtual void SetTouchPrintRevision(std::uint8_t value) = 0;
};

// One line of an edge-lit OLED page.
struct TEdgeLitLineFileData
{
    std::array<QString, 3> Texts; // left, centre, right
    std::array<QImage, 3> Icons;  // left, centre, right

    bool operator==(const TEdgeLitLineFileData &other) const = default;
};

// One page of the edge-lit panel with OLED.
struct TEdgeLitPageFileData
{
    static constexpr int LineCount = 9;
    static constexpr int DefaultFontSize = 12;

    bool Bold = false;
    int FontSize = DefaultFontSize; // set as 0: the default
    std::array<TEdgeLitLineFileData, LineCount> Lines;

    bool operator==(const TEdgeLitPageFileData &other) const = default;
};

class IEdgeLitOledPagesFileData
{
public:
    virtual ~IEdgeLitOledPagesFileData() = default;
    virtual int GetEdgeLitPageCount() const = 0;
    virtual TEdgeLitPageFileData GetEdgeLitPageFileData(int page) const = 0;
    virtual void SetEdgeLitPageFileData(int page, const TEdgeLitPageFileData &data) = 0;
};
