#pragma once

#include "bus/Exception.h"
#include "core/Brindo.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QByteArray;
class QFile;
class QImage;
class QIODevice;
class QXmlStreamWriter;
class TModule;
class TXmlElement;
class TXmlTree;

// Contact data of the customer or of the installer.
class TCustomer
{
public:
    QString Name;
    QString Address;
    QString City;
    QString Phone;
    QString Fax;
    QString Email;
    QString Email2;
    QString Zip;
    QString Country;

    void AssignTo(TCustomer &dest) const { dest = *this; }
    bool Equals(const TCustomer &other) const { return *this == other; }
    void Clear() { *this = TCustomer(); }
    bool operator==(const TCustomer &other) const = default;
};

// How this installation was last reached. The home-controller values are
// plain in memory and enciphered only inside the project file.
class TConnection
{
public:
    QString DomaryHost;
    qint32 DomaryPort = 0;
    QString DomaryUsername;
    QString DomaryPassword;
    std::uint8_t NetworkType = 0; // 0 any server relaying raw frames, 1 a Brindo network server
    QString NetworkHost;
    qint32 NetworkPort = 0;
    QString NetworkHostname; // announced by a Brindo network server

    void AssignTo(TConnection &dest) const { dest = *this; }
    bool Equals(const TConnection &other) const { return *this == other; }
    void Clear() { *this = TConnection(); }
    bool operator==(const TConnection &other) const = default;
};

// A project file that cannot be read: not well-formed XML, or a required
// value missing or malformed. The message names the element and the value.
class EProjectFileError : public Exception
{
public:
    using Exception::Exception;
};

// How deep elements of a project file may nest. A written project goes
// seven levels deep; anything near this limit is no project file.
inline constexpr int MaxProjectDepth = 64;

// A copy of one XML element as read: name, attributes in their order, text
// and child elements. The project keeps what it has no model for this way
// and writes it back unchanged. Copying and writing walk the tree without
// recursion; a read document never nests deeper than MaxProjectDepth.
struct TXmlElementCopy
{
    QString Name;
    std::vector<std::pair<QString, QString>> Attributes;
    QString Text;
    std::vector<TXmlElementCopy> Children;

    static TXmlElementCopy FromElement(const TXmlElement &element);
    void Write(QXmlStreamWriter &writer) const;
    bool operator==(const TXmlElementCopy &other) const = default;
};

// What a module's element held that no model class of its type takes yet:
// its per-model sections and its touch print revision, written back as read.
struct TKeptModuleData
{
    std::map<int, TXmlElementCopy> Sections; // by section kind, in writing order
    QString TouchPrintRevision;              // empty: none kept

    bool IsEmpty() const { return Sections.empty() && TouchPrintRevision.isEmpty(); }
    bool operator==(const TKeptModuleData &other) const = default;
};

// Module identity: type and serial number when both serials are set (not
// 0), else type, build and main address.
bool SameModule(const TModule &a, const TModule &b);
// Same image size and the same bytes in both the working and the snapshot image.
bool SameMemory(const TModule &a, const TModule &b);

// The one project of the program: the bus engine with the data of the
// installation (name, comments, contacts, connection), the file it belongs
// to, a saved copy that tells whether anything changed since the last load
// or save, and the packet-log file of the open project. The object is never
// replaced: new, open and close clear and refill it.
class TProject : public TBrindo
{
public:
    TProject();
    ~TProject() override;

    bool GetOpened() const { return m_opened; }
    QString GetFileName() const { return m_fileName; }
    void SetFileName(const QString &value) { m_fileName = value; }
    QString GetName() const { return m_name; }
    void SetName(const QString &value) { m_name = value; }
    QString GetComments() const { return m_comments; }
    void SetComments(const QString &value) { m_comments = value; }
    TCustomer &Customer() { return m_customer; }
    const TCustomer &Customer() const { return m_customer; }
    TCustomer &Installer() { return m_installer; }
    const TCustomer &Installer() const { return m_installer; }
    TConnection &Connection() { return m_connection; }
    const TConnection &Connection() const { return m_connection; }
    QString GetVersion() const { return m_version; }
    QString GetDateModified() const { return m_dateModified; }
    const TProject *SavedCopy() const { return m_savedCopy.get(); }
    QFile *PacketLogFile() const { return m_packetLogFile.get(); }
    TProjectLink *PacketLogLink() const { return m_packetLogLink.get(); }

    std::function<void(TProject *sender)> OnOpen;
    std::function<void(TProject *sender)> OnClose;

    // The local time used for DateModified and the packet-log file names.
    std::function<QDateTime()> CurrentTime = [] { return QDateTime::currentDateTime(); };

    // Empties the project's data and ends the bus connection; the file name,
    // the open state, the layers and the packet-log file stay.
    void Clear();
    // A new project without modules and layers, written to FileName (whose
    // folder is created). False, with nothing changed, when the folder cannot
    // be made. Write errors are raised.
    bool CreateNew();
    // Opens FileName. False, with nothing changed, when there is no such
    // file. A file that cannot be read raises; the project is then cleared
    // and partly filled, and not open.
    bool LoadFromFile();
    // Writes the project to FileName, replacing the old file only once the
    // new one is complete. Raises without a file name and on write errors.
    // A module whose encoder raises keeps its last good image in the file
    // and is named in a warning once the file is written.
    bool SaveToFile();
    // Writes the next numbered backup of the project into the backups
    // folder, then deletes the oldest backups beyond the kept number.
    bool SaveBackup();
    // Always true; a project that is not open is left alone.
    bool Close();
    bool IsModified() const;
    bool HasUnsynchronizedChanges() const;
    // Dest is cleared first; a plain engine only receives the modules.
    void AssignTo(TBrindo &dest) const;

    // Packet-log file of the open project.
    void StartPacketLog();
    void StopPacketLog();
    void PacketLogged();
    static void PrunePacketLogs();

    // The project document. Reading follows Clear and fills this project;
    // writing first lets every module encode itself into its image. A
    // module whose encoder raises is written with its last good image (the
    // encode gives the old bytes back); SaveToFile then warns about it.
    void ReadFromBytes(const QByteArray &bytes);
    void WriteToDevice(QIODevice &device);

    // Refuses, with EProjectFileError, what no project file holds and what
    // the document reader must not be given: a document type declaration
    // (its entities could swell a small file beyond any memory) or elements
    // nested deeper than MaxProjectDepth. A quick scan passes the plain
    // files; any other gets one streaming pass, which also refuses any XML
    // error. Nothing is built. ParseDocument refuses what is not well-formed.
    static void CheckDocumentShape(const QByteArray &bytes);

    // What the project keeps of a module's element for want of a model.
    const TKeptModuleData *KeptData(const TModule *module) const;
    // Module elements of types the factory does not offer now, as read.
    const std::vector<TXmlElementCopy> &KeptModules() const { return m_keptModules; }

    // Supporting routines of the document.
    static bool HasChildNode(const TXmlElement &node, const QString &name);
    static QString ReadChildText(const TXmlElement &node, const QString &name, const QString &defaultValue = {});
    static TXmlElement FindChildByAttribute(const TXmlElement &node, const QString &attribute, const QString &value);
    // The image in the BMP file form, two upper-case hexadecimal digits per
    // byte; empty for a null image.
    static QString BitmapToHex(const QImage &image);
    // The inverse; a pair that is not hexadecimal gives the byte 2. Empty
    // text: a null image. Raises EProjectFileError for bytes that are no BMP.
    static QImage HexToBitmap(const QString &text);

    static void WriteConnection(QXmlStreamWriter &writer, const TConnection &connection);
    static void ReadConnection(const TXmlElement &root, TConnection &connection);
    static void WriteOledPages(QXmlStreamWriter &writer, const TModule &module);
    static void ReadOledPages(const TXmlElement &element, TModule &module);
    static void WriteColorPalettes(QXmlStreamWriter &writer, const TModule &module);
    static void ReadColorPalettes(const TXmlElement &element, TModule &module);
    static void WriteSensors(QXmlStreamWriter &writer, const TModule &module);
    static void ReadSensors(const TXmlElement &element, TModule &module);
    static void WriteTouchPrintRevision(QXmlStreamWriter &writer, const TModule &module);
    static void ReadTouchPrintRevision(const TXmlElement &element, TModule &module);
    static void WriteEdgeLitOledPages(QXmlStreamWriter &writer, const TModule &module);
    static void ReadEdgeLitOledPages(const TXmlElement &element, TModule &module);

protected:
    void DoOpen();
    void DoClose();

private:
    // What the project file holds of one module, as the saved copy keeps it.
    struct TSavedModule;
    void RenewSavedCopy(bool empty);
    void AssignProjectDataTo(TProject &project) const;
    // SameModule and SameModuleData against a saved module.
    static bool SameSavedModule(const TModule &m, const TSavedModule &s);
    bool SameModuleData(const TModule &m, const TSavedModule &s) const;
    bool Save(bool reportUnencoded);
    void WriteToFile();
    // Raises EProjectFileError for a document that is not well-formed.
    static TXmlTree ParseDocument(const QByteArray &bytes);
    void ReadDocument(const TXmlTree &document);
    TKeptModuleData &KeepFor(TModule *module);
    void ReadModule(const TXmlElement &element);
    void WriteModule(QXmlStreamWriter &writer, TModule &module);

    bool m_opened = false;
    QString m_fileName;
    QString m_name;
    QString m_comments;
    TCustomer m_customer;
    TCustomer m_installer;
    QString m_version;
    QString m_dateModified;
    std::unique_ptr<TProject> m_savedCopy;
    // In the saved copy: its modules as the file holds them (the copy itself
    // builds no module objects).
    std::vector<TSavedModule> m_savedModules;
    TConnection m_connection;
    std::unique_ptr<QFile> m_packetLogFile;
    std::unique_ptr<TProjectLink> m_packetLogLink;
    std::map<const TModule *, TKeptModuleData> m_kept;
    std::vector<TXmlElementCopy> m_keptModules;
    QStringList m_unencoded; // warnings about the modules the last write could not encode
};

// The base name of a packet-log file: the part before the "." that precedes
// its time stamp ("Maison.tnp" for Maison.tnp.2024-03-05_14h07m09s.log);
// empty when there is no such ".".
QString LogFileBaseName(const QString &fileName);
