#pragma once

// Stand-in model classes for the project tests: one per family of per-model
// file data, each with a fixed image size. A module decodes nothing, except
// that a first image byte of 0xEE makes its decode fail. A module told to
// fail its encode (EncodeRaises) raises there; ExhaustMemory makes every
// encode run out of memory, which breaks off any write.

#include "core/CapParameters.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "models/ModelClasses.h"
#include "core/ModuleFileData.h"
#include "core/ModuleInterfaces.h"

#include <QImage>
#include <array>
#include <memory>
#include <new>

class TStandInModule : public TModule
{
public:
    static constexpr int Size = 24;
    static inline bool ExhaustMemory = false;
    bool EncodeRaises = false;

    explicit TStandInModule(TModuleType type)
    {
        Init(type);
        ResetToDefaults();
        SetCaption(QString());
    }
    int GetMemorySize() const override { return Size; }
    void DecodeMemory(int) override
    {
        if (Memory().GetByte(0) == 0xEE)
            throw Exception(QStringLiteral("bad data"));
    }
    void SaveToMemoryForBuild(int) override
    {
        if (ExhaustMemory)
            throw std::bad_alloc();
        if (EncodeRaises)
            throw Exception(QStringLiteral("encode broke off"));
    }
};

class TStandInGlass : public TStandInModule, public IOledPagesFileData
{
public:
    TStandInGlass() : TStandInModule(XGL4D) {}
    int GetOledPageCount() const override { return 8; }
    TOledPageFileData GetOledPageFileData(int page) const override
    {
        TOledPageFileData data = Pages.at(static_cast<size_t>(page));
        data.Visible = page % 2 == 0;
        return data;
    }
    void SetOledPageFileData(int page, const TOledPageFileData &data) override
    {
        Pages.at(static_cast<size_t>(page)) = data;
        Pages.at(static_cast<size_t>(page)).Visible = false;
    }
    std::array<TOledPageFileData, 8> Pages;
};

class TStandInPalette : public IColorPaletteRemarks
{
public:
    int GetPaletteCount() const override { return 32; }
    QString GetPaletteRemark(int index) const override { return Remarks.at(static_cast<size_t>(index)); }
    void SetPaletteRemark(int index, const QString &remark) override { Remarks.at(static_cast<size_t>(index)) = remark; }
    std::array<QString, 32> Remarks;
};

class TStandInEdgeLit : public TStandInModule, public TStandInPalette
{
public:
    TStandInEdgeLit() : TStandInModule(XEG2) {}
    bool SupportsTerminator() const override { return false; }
};

class TStandInEdgeLitOled : public TStandInModule, public TStandInPalette, public IEdgeLitOledPagesFileData
{
public:
    TStandInEdgeLitOled() : TStandInModule(XEG4D) {}
    bool SupportsTerminator() const override { return false; }
    int GetEdgeLitPageCount() const override { return 8; }
    TEdgeLitPageFileData GetEdgeLitPageFileData(int page) const override { return Pages.at(static_cast<size_t>(page)); }
    void SetEdgeLitPageFileData(int page, const TEdgeLitPageFileData &data) override
    {
        Pages.at(static_cast<size_t>(page)) = data;
        if (data.FontSize == 0)
            Pages.at(static_cast<size_t>(page)).FontSize = TEdgeLitPageFileData::DefaultFontSize;
    }
    std::array<TEdgeLitPageFileData, 8> Pages;
};

class TStandInAnalog : public TStandInModule, public ICalibrationFileData
{
public:
    TStandInAnalog() : TStandInModule(XAI4) {}
    bool HasReceivedCalibrationData() const override
    {
        for (const auto &input : Received)
            for (bool received : input)
                if (!received)
                    return false;
        return true;
    }
    bool GetCalibrationReceived(int input, int index) const override { return Received.at(input).at(index); }
    std::int32_t GetCalibrationWord(int input, int index) const override { return Words.at(input).at(index); }
    void SetCalibrationWord(int input, int index, std::int32_t value) override
    {
        Words.at(input).at(index) = value;
        Received.at(input).at(index) = true;
    }
    std::array<std::array<std::int32_t, WordCount>, InputCount> Words{};
    std::array<std::array<bool, WordCount>, InputCount> Received{};
};

class TStandInTouch : public TStandInModule, public ICapParameters, public ITouchPrintRevisionFileData
{
public:
    TStandInTouch() : TStandInModule(XGL2_2) {}
    TCapParameters &GetCapParameters() override { return m_parameters; }
    void SetCapParameters(std::unique_ptr<TCapParameters> parameters) override { m_parameters = *parameters; }
    std::uint8_t GetTouchPrintRevision() const override { return Revision; }
    void SetTouchPrintRevision(std::uint8_t value) override { Revision = value; }
    std::unique_ptr<TCapParameters> GetPresetMedium() const override { return std::make_unique<TCapParameters>(); }
    std::unique_ptr<TCapParameters> GetPresetMinimum() const override { return std::make_unique<TCapParameters>(); }
    std::unique_ptr<TCapParameters> GetPresetMaximum() const override { return std::make_unique<TCapParameters>(); }
    std::uint8_t Revision = 0;

private:
    TCapParameters m_parameters;
};

// The types the stand-ins take; XRL4 is a plain stand-in.
constexpr TModuleType StandInTypes[] = {XRL4, XGL4D, XEG2, XEG4D, XAI4, XGL2_2};
// The type the fixtures hold as one without a model class (a plain module
// that follows its image): the registration takes its class away while it
// lives, should the program have one.
constexpr TModuleType ClasslessType = XGL4H;

// Takes the model class of a type away for the lifetime of the object (a
// module of that type is kept as read, file sections and all), then
// registers the real classes again.
class TWithoutModelClass
{
public:
    explicit TWithoutModelClass(TModuleType type) { TModuleFactory::RegisterModelClass(type, nullptr); }
    ~TWithoutModelClass() { RegisterModelClasses(); }
    TWithoutModelClass(const TWithoutModelClass &) = delete;
    TWithoutModelClass &operator=(const TWithoutModelClass &) = delete;
};

// Registers the stand-ins for the lifetime of the object.
class TStandInRegistration
{
public:
    TStandInRegistration()
    {
        TModuleFactory::RegisterModelClass(XRL4, [] { return std::unique_ptr<TModule>(std::make_unique<TStandInModule>(XRL4)); });
        TModuleFactory::RegisterModelClass(XGL4D, [] { return std::unique_ptr<TModule>(std::make_unique<TStandInGlass>()); });
        TModuleFactory::RegisterModelClass(XEG2, [] { return std::unique_ptr<TModule>(std::make_unique<TStandInEdgeLit>()); });
        TModuleFactory::RegisterModelClass(XEG4D, [] { return std::unique_ptr<TModule>(std::make_unique<TStandInEdgeLitOled>()); });
        TModuleFactory::RegisterModelClass(XAI4, [] { return std::unique_ptr<TModule>(std::make_unique<TStandInAnalog>()); });
        TModuleFactory::RegisterModelClass(XGL2_2, [] { return std::unique_ptr<TModule>(std::make_unique<TStandInTouch>()); });
        TModuleFactory::RegisterModelClass(ClasslessType, nullptr);
        TStandInModule::ExhaustMemory = false;
    }
    ~TStandInRegistration()
    {
        for (TModuleType type : StandInTypes)
            TModuleFactory::RegisterModelClass(type, nullptr);
        RegisterModelClasses(); // the real classes of these types, once there are
        TStandInModule::ExhaustMemory = false;
    }
    TStandInRegistration(const TStandInRegistration &) = delete;
    TStandInRegistration &operator=(const TStandInRegistration &) = delete;
};
