#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <vector>

// Small stateless routines used all over the system, and the one piece of
// state of the unit: the address notation.

using TStringArray = QStringList;
using TMyByteArray = std::vector<std::uint8_t>;

// Address notation for display and entry: true = decimal, false = two
// hexadecimal digits. True when the program starts; the main window sets it
// from the settings.
extern bool UseDecimalAddresses;

// Numbers and bytes
std::uint8_t ClampByte(std::uint8_t value, std::uint8_t low, std::uint8_t high);
std::uint8_t ClampToByte(int value);
int EnsureRangeInt(int value, int low, int high);
int ClampInt24(int value);
int Int24FromBytes(std::uint8_t low, std::uint8_t mid, std::uint8_t high);
inline std::uint8_t GetByte0(int value) { return static_cast<std::uint8_t>(value & 0xFF); }
inline std::uint8_t GetByte1(int value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }
inline std::uint8_t GetByte2(int value) { return static_cast<std::uint8_t>((value >> 16) & 0xFF); }
std::uint8_t NibblesToByte(std::uint8_t low, std::uint8_t high);
bool TestBits(std::uint8_t value, std::uint8_t mask);
std::uint8_t SetBitValue(std::uint8_t value, int bit, int bitValue);
std::uint8_t BitsToByte(bool b0, bool b1, bool b2, bool b3, bool b4, bool b5, bool b6, bool b7);
QString ByteToBinStr(std::uint8_t value);
bool ByteInArray(std::uint8_t value, const TMyByteArray &bytes);
double RoundToStep(double value, double steps);
// The same in long double (the calibration curves of the analog inputs).
long double RoundToStep(long double value, long double steps);

// Parameter bytes of the edge-lit panels' colour and page settings.
// Colour parameter: bit 7 blink, bits 5-6 priority, bits 0-4 palette colour.
bool GetColorBlink(std::uint8_t value);
std::uint8_t SetColorBlink(std::uint8_t value, bool blink);
std::uint8_t GetColorPriority(std::uint8_t value);
std::uint8_t SetColorPriority(std::uint8_t value, std::uint8_t priority);
std::uint8_t GetColorNumber(std::uint8_t value);
std::uint8_t SetColorNumber(std::uint8_t value, std::uint8_t number);
// Page/edge parameter: bits 4-7 page, bits 0..3 left, top, right, bottom edge.
std::uint8_t GetEdgePage(std::uint8_t value);
std::uint8_t SetEdgePage(std::uint8_t value, std::uint8_t page);
bool GetLeftEdge(std::uint8_t value);
bool GetTopEdge(std::uint8_t value);
bool GetRightEdge(std::uint8_t value);
bool GetBottomEdge(std::uint8_t value);
std::uint8_t SetLeftEdge(std::uint8_t value, bool on);
std::uint8_t SetTopEdge(std::uint8_t value, bool on);
std::uint8_t SetRightEdge(std::uint8_t value, bool on);
std::uint8_t SetBottomEdge(std::uint8_t value, bool on);
// Unlock parameter: bit 7 unlock on key press, bits 0-4 page.
std::uint8_t GetUnlockPage(std::uint8_t value);
std::uint8_t SetUnlockPage(std::uint8_t value, std::uint8_t page);
bool GetUnlockOnKeyPress(std::uint8_t value);
std::uint8_t SetUnlockOnKeyPress(std::uint8_t value, bool unlock);

// Text
QString SerialToStr(int serial);
QString BuildToStr(int build);
int StrToIntZero(const QString &text);
int HexToIntDef(const QString &text, int defaultValue);
// 0-15 for "0"-"9" and "A"-"F", 0 for any other character: text typed or
// read from a file is checked to be hexadecimal before it comes here.
int HexDigitValue(QChar c);
QString AddressToStr(int address);
bool TryStrToAddress(const QString &text, int &address);
int StrToAddress(const QString &text);
QStringList SplitToList(const QString &text, const QString &delimiter);
TStringArray SplitToArray(const QString &text, const QString &delimiter);
int CountSubStr(const QString &text, const QString &sub);
TMyByteArray StrArrayToByteArray(const TStringArray &texts);
QString GetMyDocumentsFolder();

// Windows-1252, the code page of the preset and palette files, by table:
// 0xA0-0xFF are Latin-1, 0x80-0x9F the code page's own letters and signs
// (its five unassigned bytes map to the control characters of the same
// value, as Windows does). Characters the code page lacks become "?".
QByteArray ToWindows1252(const QString &text);
QString FromWindows1252(const QByteArray &bytes);
