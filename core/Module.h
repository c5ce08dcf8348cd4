#pragma once

#include "bus/Packet.h"
#include "core/BusAddresses.h"
#include "core/Channel.h"
#include "core/Enums.h"
#include "core/KeptRecords.h"
#include "core/MemoryRanges.h"
#include "core/ModuleMemory.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QTimer;
class TBrindo;
class TModule;
class TPacket;

// A kept action record after a change of the module's memory layout: filed
// by what it stands for instead of by the address of its table, until the
// module is read again. Placed tells that the last encode wrote it (or that
// the module's own actions now hold it).
struct TMovedAction
{
    TKeptAction Action;
    bool Placed = false;
};

// State of the current memory transfer of a module.
struct TTransfer
{
    bool Active = false;
    int First = 0;
    int Last = -1; // inclusive
    int Current = 0;
    TTransferMode Mode = tmRead;
    // Bytes carried over the bus so far: read into the image, or confirmed by
    // a write's read-back. Bytes passed over (holes, protected or unchanged
    // bytes) step Current on but do not count.
    int Moved = 0;

    bool HasRemaining() const { return Current <= Last; }
};

// Listener record of a module; its events in this order. The form that
// creates a link registers it (TModule::AddLink), unregisters it and frees it.
struct TModuleLink
{
    std::function<void(TModule *module)> OnChange;
    std::function<void(const TPacket &packet)> OnPacket;
    std::function<void(TModule *module)> OnAddressesChanged;
    std::function<void(TModule *module)> OnTimeChanged;
    std::function<void(TModule *module, const TTransfer &transfer)> OnTransferStarted;
    std::function<void(TModule *module, TTransferMode mode, int position)> OnTransferProgress;
    std::function<void(TModule *module)> OnTransferFailed;
    std::function<void(TModule *module)> OnTransferFinished;
};

// The registered links of a module in registration order (not owned).
class TModuleLinks
{
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    TModuleLink *GetItem(int index) const;
    // Returns the new position.
    int Add(TModuleLink *link);
    // Returns the former position of the first occurrence, or -1 (unchanged).
    int Remove(TModuleLink *link);
    bool Contains(const TModuleLink *link) const;

    // Calls Handler on every link still registered, in registration order;
    // a handler may unregister links.
    template <typename F>
    void ForEach(F handler) const
    {
        const std::vector<TModuleLink *> links = m_items;
        for (TModuleLink *link : links)
            if (Contains(link))
                handler(*link);
    }

private:
    std::vector<TModuleLink *> m_items;
};

// Base class of every bus module of a project: type, addresses, build and
// serial number, caption, layer, memory image and channels. The model classes
// derive from it: their constructor runs Init first, creates the channels and
// ends with ResetToDefaults; they override the virtual operations to map the
// memory image onto properties and channels and back.
class TModule
{
public:
    virtual ~TModule();
    TModule(const TModule &) = delete;
    TModule &operator=(const TModule &) = delete;

    // Membership of an engine: leaves the old engine's list without being
    // freed and joins the new one's; nil only detaches.
    TBrindo *GetBrindo() const { return m_brindo; }
    void SetBrindo(TBrindo *value);

    // Copies build, serial number, both memory images, addresses, caption,
    // layer, remark and terminator into Dest (whose memory it sizes).
    void AssignTo(TModule &dest) const;

    // Listeners
    void AddLink(TModuleLink *link) { m_links.Add(link); }
    void RemoveLink(TModuleLink *link) { m_links.Remove(link); }
    const TModuleLinks &Links() const { return m_links; }
    void DoChange();
    void Changed() { DoChange(); }
    void DoPacketReceived(const TPacket &packet);
    void DoAddressesChanged();
    void DoTimeChanged();

    // Frames
    // Entry of every frame the engine hands to the module.
    void DispatchPacket(const TPacket &packet);
    // HandlePacket of every channel on the frame's address, in channel order.
    void DispatchToChannels(const TPacket &packet);
    // Through the engine's bus wrapper; nothing without an engine. The caller
    // keeps the packet.
    void SendPacket(const TPacket &packet);

    // Addresses and serial number
    TBusAddresses &Addresses() { return m_addresses; }
    const TBusAddresses &Addresses() const { return m_addresses; }
    TBusAddresses &NewAddresses() { return m_newAddresses; }
    const TBusAddresses &NewAddresses() const { return m_newAddresses; }
    std::uint8_t GetMainAddress() const { return m_addresses.GetMainAddress(); }
    void SetMainAddress(std::uint8_t value) { m_addresses.SetMainAddress(value); }
    void ApplyNewAddresses();
    void ApplyAddresses(const TBusAddresses &source);
    void SendChangeSerial(int newSerial);
    bool GetDetected() const { return m_detected; }
    // Set by the engine when the module answers a detection, cleared before a scan.
    void SetDetected(bool value) { m_detected = value; }

    // Properties
    TModuleType GetTypeId() const { return m_typeId; }
    int GetBuild() const { return m_build; }
    int GetSerial() const { return m_serial; }
    void SetSerial(int value) { m_serial = value; }
    QString GetCaption() const { return m_caption; }
    // Empty restores the model's name; anything else is cut to CaptionLimit.
    void SetCaption(const QString &value);
    int GetCaptionSize() const { return m_captionSize; }
    // A model sets the size its layout keeps at its build (0: any length); a
    // caption longer than the new limit is cut to it, so that the caption is
    // never more than the module holds.
    void SetCaptionSize(int value);
    // The most characters SetCaption keeps, or -1 where it keeps any length
    // (a CaptionSize of 0 sets no limit).
    int GetCaptionLimit() const { return m_captionSize > 0 ? m_captionSize : -1; }
    QString GetFullCaption() const;
    QString GetFullCaptionWithSerial() const;
    QString GetRemark() const { return m_remark; }
    void SetRemark(const QString &value) { m_remark = value; }
    bool GetRecent() const { return m_recent; }
    void SetRecent(bool value) { m_recent = value; }
    bool GetTerminator() const { return m_terminator; }
    // Stored only when the model has a terminator setting.
    void SetTerminator(bool value);
    int GetUnits() const { return m_units; }
    int GetLayer() const { return m_layer; }
    void SetLayer(int value) { m_layer = value; }
    bool GetDynamicAddress() const { return m_dynamicAddress; }
    bool GetIsVirtual() const { return m_dynamicAddress && m_serial == 0; }
    bool GetOnlyWriteChanges() const { return m_onlyWriteChanges; }
    void SetOnlyWriteChanges(bool value) { m_onlyWriteChanges = value; }
    TTransferSpeed GetTransferSpeed() const { return m_transferSpeed; }
    void SetTransferSpeed(TTransferSpeed value) { m_transferSpeed = value; }
    bool GetWriteProtected() const { return m_writeProtected; }
    void SetWriteProtected(bool value) { m_writeProtected = value; }
    bool GetIsInBootloader() const { return m_isInBootloader; }
    // Outcome of the module's last transfer run, kept for the windows (the
    // module never reads it): 0 reset at the start of its task, 1 finished,
    // 2 failed, 3 build not supported (synchronisation window).
    std::uint8_t GetSyncState() const { return m_syncState; }
    void SetSyncState(std::uint8_t value) { m_syncState = value; }
    bool GetHasChanges() const { return m_memory.GetChangedCount() > 0; }

    TModuleMemory &Memory() { return m_memory; }
    const TModuleMemory &Memory() const { return m_memory; }
    TChannels &Channels() { return *m_channels; }
    const TChannels &Channels() const { return *m_channels; }
    TMemoryRanges &SkipRanges() { return m_skipRanges; }
    TTransfer &Transfer() { return m_transfer; }
    const TTransfer &Transfer() const { return m_transfer; }
    int GetRetryCount() const { return m_retryCount; }
    void SetRetryCount(int value) { m_retryCount = value; }

    // Memory transfer: copies the module's memory into the image (read) or
    // sends the image back (write), one request at a time to the main
    // address; each answer triggers the next request and a timer restarts a
    // stalled step. Progress and the end go to the module's links. The
    // module must belong to an engine: the requests go through its bus.
    // A range that leaves the image raises the image's range error.
    // The whole memory (GetReadSize bytes): asks for a dump first.
    void ReadMemory();
    void ReadMemoryByte(int address);
    // Nothing at all for a write-protected module.
    void ReadMemoryRange(int first, int last);
    void WriteMemory();
    // A write-protected module reports finished at once, sending nothing.
    void WriteMemoryRange(int first, int last);
    // Stops the timer; the transfer takes no more answers.
    void StopTransfer();
    // The step functions.
    void ReadNext();
    void WriteNext(bool advance);
    // The timer's event: retries the step; the third consecutive time-out
    // falls back to single bytes, the sixth fails the transfer.
    void TransferTimeout();
    // Time-out of one step in milliseconds (1000).
    int GetTransferInterval() const;
    void SetTransferInterval(int milliseconds);
    bool GetTransferTimerActive() const;

    // The transfer's frames, to the main address with priority low.
    void SendReadMemory(int address);
    void SendReadMemoryBlock(int address);
    void SendMemoryDumpRequest();
    void SendWriteMemory(int address);
    void SendWriteMemoryBlock(int address);

    // The transfer's events.
    void DoTransferStarted();
    // Restarts the timer and clears the retry count first.
    void DoTransferProgress();
    void DoTransferFailed();
    // After a read the model decodes the image; a decode that fails
    // reports the transfer failed instead (the image keeps its bytes).
    void DoTransferFinished();

    // Channels and actions
    TChannel *FindChannel(std::uint8_t address, std::uint8_t id, TActionType type) const;
    // Proc for every channel on Address without coLocal whose Id bits are all in Mask.
    void ForEachChannel(std::uint8_t address, std::uint8_t mask,
                        const std::function<void(TModule *module, TChannel *channel)> &proc);
    bool HasActions() const;
    void DeleteAllActions();
    // List entries, over all channels, whose subject belongs to this module
    // (an action between two of its channels counts twice).
    int GetActionCount() const;

    // Appends "caption - tag - message" to the engine's log.
    void LogMessage(const QString &tag, const QString &message);

    // Modules that show channels of other modules register for their free
    // notification (TChannel::FreeNotification); this is called when such a
    // channel is destroyed. Base: nothing.
    virtual void ChannelFreed(TChannel *channel);
    // Called on every other module when a module leaves the project: drop
    // every reference to its channels. Base: nothing.
    virtual void DropReferencesTo(const TModule &removed);
    // Objects that keep a reference to this module (a controller's sensor
    // programs) are told when it is freed: Listener runs with the module
    // from its destructor, in registration order. Key identifies the
    // registration; registering a key again replaces its listener.
    void AddFreeListener(const void *key, std::function<void(TModule *module)> listener);
    void RemoveFreeListener(const void *key);

    // Virtual operations of the models.
    virtual void BuildChanged() {}
    // First hook for every frame from the main address.
    virtual void HandlePacket(const TPacket &packet);
    // Answers of a memory transfer: one byte (0xFE), a block of four (0xCC).
    virtual void MemoryDataReceived(const TPacket &packet);
    virtual void MemoryBlockReceived(const TPacket &packet);
    virtual void ModuleTypeReceived(const TPacket &packet);
    virtual void ModuleSubtypeReceived(const TPacket &packet);
    virtual void ModuleStatusReceived(const TPacket &packet);
    virtual void AddressesChanged() {}
    // Stores Build, sizes the image for it, then BuildChanged.
    virtual void SetBuild(int value);
    virtual int GetMemorySize() const { return 0; }
    virtual void ResetToDefaults();
    virtual int GetMaxActions() const { return 500; }
    virtual void DecodeMemory(int build);
    virtual void EncodeMemory(int build);
    virtual void LoadFromMemory();
    virtual void LoadFromMemoryForBuild(int build);
    virtual void SaveToMemory();
    virtual void SaveToMemoryForBuild(int build);
    // The image as the model last decoded it (LoadFromMemory) with the
    // model's encoding of it and the layout its decoder declared; null when
    // the model was not decoded since it was made or reset to defaults, or
    // the encode failed. A save at the same build keeps, field by field,
    // what the user did not change as read.
    const TReadImage *GetReadImage() const { return m_readImage.get(); }
    void ForgetReadImage() { m_readImage.reset(); }
    // The working image holds bytes edited by hand (the memory viewer): the
    // model decodes it and saves again. A field the edit changed takes the
    // model's encoding (a value the model cannot hold is normalised at
    // once); every other byte stays as the image holds it, and the edited
    // image becomes the image as read, so later saves still merge.
    void TakeEditedImage();
    virtual void AfterLoad();
    virtual bool IsUnusedAddress(int address) const;
    virtual int GetReadSize() const { return GetMemorySize(); }
    virtual void RequestStatus();
    virtual void RequestSensorStatus() {}
    virtual bool SupportsTerminator() const { return true; }

    // Action tables in module memory. Actions is the action list of one of
    // this module's channels (C); only actions whose subject is C are stored
    // here. The readers find initiators among the engine's modules and log
    // references they cannot resolve; the writers stop at the end of their
    // area, log what did not fit and answer false then.
    // Mask table: GroupCount groups of GroupSize bytes, group g holding the
    // (address, channel mask) pairs of the initiators of action code g. A
    // LastGroupSize of 0 or more shortens the last group (a map whose last
    // group shares its tail with another field).
    virtual void LoadActionMasks(TChannelActions &actions, int address, int groupCount, int groupSize,
                                 int lastGroupSize = -1);
    virtual bool SaveActionMasks(TChannelActions &actions, int address, int groupCount, int groupSize,
                                 int lastGroupSize = -1);
    // Records [address, Id, code, P0, P1, P2] within Size bytes.
    virtual void LoadActionRecords(TChannelActions &actions, int address, int size);
    virtual bool SaveActionRecords(TChannelActions &actions, int address, int size);
    // Atmospheres: (address, Id) pairs within Size bytes, all with one code;
    // the n-th pair's first parameter at FirstParameterAddress + n and, when
    // HasSecondParameter, its second at SecondParameterAddress + n.
    virtual void LoadAtmospheres(TChannelActions &actions, int address, bool hasSecondParameter,
                                 int secondParameterAddress, int firstParameterAddress, int actionCode, int size);
    virtual bool SaveAtmospheres(TChannelActions &actions, int address, bool hasSecondParameter,
                                 int secondParameterAddress, int firstParameterAddress, int actionCode, int size);
    // The 5-byte table of the whole module: [address, Id, code, B3, B4], the
    // catalogue saying what B3 and B4 hold.
    virtual void LoadActionTable(int address, int size);
    virtual bool SaveActionTable(int address, int size);
    void LoadActions(int address) { LoadActionTable(address, GetMaxActions() * 5); }
    bool SaveActions(int address) { return SaveActionTable(address, GetMaxActions() * 5); }

    // Whether the module's tables still take one more action of Subject
    // (one of its channels) by Initiator with Code and Parameters, beside
    // everything they hold, the records kept as read among it: the action
    // is written, and nothing that was written before is dropped for it. A
    // trial encode tells, so every reason the encode has not to write an
    // action counts: a table that is full, a code no table of the build
    // holds, a build whose layout keeps no actions. Changes nothing.
    TActionRoom RoomForAction(TChannel &subject, TChannel &initiator, int code,
                              const std::array<std::uint8_t, 3> &parameters);
    bool HasRoomForAction(TChannel &subject, TChannel &initiator, int code, const std::array<std::uint8_t, 3> &parameters)
    {
        return RoomForAction(subject, initiator, code, parameters) == arRoom;
    }
    // The same question for an action that takes the place of Standing (an
    // action edited, or moved to another channel or code): asked while
    // Standing is out of its lists, which get it back where it stood.
    TActionRoom RoomForActionInPlaceOf(const TChannelAction &standing, TChannel &subject, TChannel &initiator,
                                       int code, const std::array<std::uint8_t, 3> &parameters);
    bool HasRoomForActionInPlaceOf(const TChannelAction &standing, TChannel &subject, TChannel &initiator, int code,
                                   const std::array<std::uint8_t, 3> &parameters)
    {
        return RoomForActionInPlaceOf(standing, subject, initiator, code, parameters) == arRoom;
    }
    // The user text of a refusal: why the action is not added.
    static QString RoomRefusalText(TActionRoom room, const TChannel &subject);

    // The code that does at NewBuild what Code does at OldBuild, for a
    // subject of Subject's channel type (any channel of the module where
    // Subject is nil), as the action catalogue says; Code itself where
    // either build is 0 (no build) or the catalogue does not know Code at
    // OldBuild; -1 where no code does it at NewBuild.
    int EquivalentActionCode(const TChannel *subject, int code, int oldBuild, int newBuild) const;

    // Actions that a change of build left out: the module's own actions
    // and the records kept as read (actions of initiators the project
    // lacks, codes the model does not know) whose meaning no code of the
    // new build has, or that the new layout has no table or no room for.
    // The module's own are taken out of the project. Each was named in the
    // log when it was left out. Cleared by a read and by the defaults.
    const std::vector<TKeptAction> &GetLeftOutActions() const { return m_leftOutActions; }
    // One line a record left out, for the summary of an upgrade or a
    // replacement; then forgets them.
    QStringList TakeLeftOutActionTexts();
    // The kept action records that went with the last change of layout.
    const std::vector<TMovedAction> &GetMovedActions() const { return m_movedActions; }

    // Clock frames from address 0.
    void DateReceived(const TPacket &packet);
    void DaylightSavingReceived(const TPacket &packet);
    void RealTimeClockReceived(const TPacket &packet);

protected:
    // The model constructors run Init first.
    TModule();
    // For the action-table readers and writers of the models: the channel of
    // the engine's modules on that address with that Id that can initiate
    // actions (nil without an engine), and their two log lines.
    TChannel *FindInitiator(std::uint8_t address, std::uint8_t id) const;
    void LogBadChannelReference(const QString &tag, std::uint8_t id, std::uint8_t address);
    void LogTableFull(const QString &tag, int address, int dropped);
    // Action records the model cannot place (an initiator not in the
    // project, a code it does not know), by the address of their table:
    // kept as read (core/KeptRecords.h) and written back after the table's
    // own records. Each is keyed by its bytes (a mask pair by its address
    // and mask), and the table says which of them its records now hold: a
    // kept record the user's actions write again goes out once, as theirs.
    TKeptRecords &KeptActionRecords(int tableAddress) { return m_keptActionRecords[tableAddress]; }
    // Null when the table keeps none.
    const TKeptRecords *KeptActionRecordsOf(int tableAddress) const
    {
        const auto kept = m_keptActionRecords.find(tableAddress);
        return kept == m_keptActionRecords.end() ? nullptr : &kept->second;
    }
    // Records of a list the model cannot place, by the address of their list,
    // kept as read with their places among the list's entries
    // (core/KeptRecords.h): the atmosphere pairs, the meteo alarm conditions.
    TKeptRecords &KeptListRecords(int listAddress) { return m_keptListRecords[listAddress]; }
    // Null when the list keeps none.
    const TKeptRecords *KeptListRecordsOf(int listAddress) const
    {
        const auto kept = m_keptListRecords.find(listAddress);
        return kept == m_keptListRecords.end() ? nullptr : &kept->second;
    }
    // The records of the list at ListAddress written with it.
    int KeptListRecordCount(int listAddress) const
    {
        const TKeptRecords *kept = KeptListRecordsOf(listAddress);
        return kept ? kept->GetWrittenCount() : 0;
    }
    // Appends the kept records of the table at TableAddress that its own
    // records do not hold, from At, records of Size bytes, up to End
    // (exclusive); returns the address after them and counts what did not
    // fit in Dropped.
    int PutKeptActionRecords(int tableAddress, int at, int end, int size, int &dropped);
    // The same for the records of Form among Moved that came with a change
    // of layout, as read, but those Held says the table's own records hold.
    int PutMovedRecords(const std::vector<TMovedAction *> &moved, TKeptAction::TForm form, int at, int end, int size,
                        int &dropped, const std::function<bool(const TRawMemory &)> &held);
    bool LoadActionTableRecord(int at);
    // How many actions of the module's channels write Record into the
    // five-byte table.
    int ActionTableHolds(const TRawMemory &record) const;
    // What a kept record stands for: a mask pair of Channel's group Code; a
    // record of a table (of Channel, nil where the table does not tell).
    TKeptAction MaskPairAction(const TChannel &channel, int code, std::uint8_t address, std::uint8_t ids) const;
    TKeptAction RecordAction(TKeptAction::TForm form, const TChannel *channel, TRawMemory bytes) const;
    // The kept records moved by a change of layout whose subject is the
    // channel of Actions; the writers mark those they place.
    std::vector<TMovedAction *> MovedActionsOf(const TChannelActions &actions);
    // The table writers tell which of the module's actions they wrote, and
    // which they dropped for want of room.
    void NoteActionWritten(const TChannelAction &action) { m_writtenActions.insert(&action); }
    void NoteActionDropped(const TChannelAction &action) { m_droppedOwnActions.insert(&action); }
    // Size bytes of the image from At, fewer where the image ends (such a
    // short record is not written back).
    TRawMemory RecordAt(int at, int size) const;
    virtual void Init(TModuleType typeId);
    void SetDynamicAddress(bool value) { m_dynamicAddress = value; }
    // The program bits of a status frame (IPrograms: active program, alarm
    // clocks, sunrise and sunset) from its program status byte; nothing for
    // a module without programs or a frame too short for that byte.
    void ProgramStatusReceived(const TPacket &packet);
    // For models that report a terminator without having a setting for it.
    void StoreTerminator(bool value) { m_terminator = value; }
    // The build of a module-type answer from its data bytes High (high byte)
    // and High + 1, set through SetBuild when the answer holds both. An
    // answer too short for them leaves the build as it is (a known build,
    // and with it the image layout and the stored action codes, never falls
    // back to 0) and is written to the debugger output.
    void BuildFromTypeAnswer(const TPacket &packet, int high);

private:
    friend class TChannel;
    void HandleAddressesChange();
    void ObserveChannel(TChannel *channel);
    void ForgetChannel(TChannel *channel);
    void SendFrame(TPacketPriority priority, std::uint8_t address, std::initializer_list<std::uint8_t> data);
    void SendWriteAddress(std::uint8_t target, std::uint8_t newMainAddress);
    void SendWriteSubAddresses(std::uint8_t target, const TBusAddresses &source);
    // Programs and the settings kept outside the image (ModulePrograms.cpp).
    void ResetCapabilities();
    void PushSettings();
    void ResetVirtualResponseTimes();
    void InitTransfer();
    void StartTransfer(int first, int last, TTransferMode mode);
    // Checks after an event: false when a listener stopped or restarted the transfer.
    bool TransferContinues(int run) const { return m_transfer.Active && run == m_transferRun; }
    // Reports progress on the current byte and moves past it; false when a
    // listener stopped or restarted the transfer meanwhile.
    bool StepPastCurrent(int run);
    // Fires the started event on the first step of a transfer; false when a
    // listener stopped or restarted the transfer meanwhile.
    bool EnsureTransferStarted(int run);
    // Asks for the next part of a read, or finishes it when nothing is left.
    void ReadNextOrFinish();
    bool IsReadProtectedAt(int address) const;
    bool IsWriteProtectedAt(int address) const;
    bool IsSkippedForWrite(int address) const;
    // Clears the image and encodes the model into it, recording its fields.
    TFieldLinks EncodeImage(int build);
    void RememberReadImage(TRawMemory read);
    std::unique_ptr<TReadImage> EncodeHeld(const TRawMemory &memory, const TRawMemory &snapshot);
    // After a change of build from OldBuild: every action stored in the
    // module, its own and the records kept as read, goes by what it does.
    // Codes are converted to those that do the same at the new build; where
    // the layout or the codes changed, the kept records are filed by what
    // they stand for, and what the new build cannot hold (no code does it,
    // no table takes it, no room) is left out and named.
    void CarryActions(int oldBuild);
    // What an encode at the module's build would drop (nothing logged, the
    // image left as it was).
    struct TTableWeight
    {
        bool Encoded = false;  // false: the encode raised
        int Dropped = 0;       // records the writers counted as not fitting
        std::set<const TChannelAction *> Unwritten; // the module's own actions not written
    };
    TTableWeight WeighTables();
    // The module's own actions (subject one of its channels, with an
    // initiator) that the last encode did not write; without those a
    // writer dropped for want of room where NoPlaceOnly: the actions no
    // table of the build holds.
    std::set<const TChannelAction *> UnwrittenActions(bool noPlaceOnly = false) const;

    TModuleType m_typeId = XBT8;
    TBusAddresses m_addresses;
    TBusAddresses m_newAddresses;
    int m_build = 0;
    int m_serial = 0;
    QString m_caption;
    int m_captionSize = 0;
    QString m_remark;
    bool m_recent = false;
    bool m_terminator = false;
    int m_units = 1;
    int m_layer = 0;
    bool m_dynamicAddress = false;
    bool m_onlyWriteChanges = false;
    TTransferSpeed m_transferSpeed = tsBulk;
    bool m_writeProtected = false;
    bool m_isInBootloader = false;
    bool m_detected = false;
    std::uint8_t m_syncState = 0;
    TModuleMemory m_memory;
    std::unique_ptr<TReadImage> m_readImage;
    std::map<int, TKeptRecords> m_keptActionRecords;
    std::map<int, TKeptRecords> m_keptListRecords;
    std::vector<TMovedAction> m_movedActions;
    std::vector<TKeptAction> m_leftOutActions;
    // Counted by the table writers; WeighTables keeps them from the log.
    int m_droppedActions = 0;
    // Noted by the table writers during an encode.
    std::set<const TChannelAction *> m_writtenActions;
    std::set<const TChannelAction *> m_droppedOwnActions;
    bool m_weighingTables = false;
    std::unique_ptr<TChannels> m_channels;
    TBrindo *m_brindo = nullptr;
    TModuleLinks m_links;
    TTransfer m_transfer;
    int m_retryCount = 0;
    std::unique_ptr<QTimer> m_transferTimer;
    int m_transferRun = 0;          // counts the transfers started and stopped
    bool m_transferStarted = false; // the started event of this transfer fired
    bool m_dumpRequested = false;   // this transfer asked for a memory dump
    bool m_streaming = false;       // ... and the module is sending it (no stall since)
    TMemoryRanges m_skipRanges;
    std::vector<TChannel *> m_observedChannels;
    std::vector<std::pair<const void *, std::function<void(TModule *)>>> m_freeListeners;
};
