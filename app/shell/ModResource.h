#pragma once

#include "app/services/ImageLookups.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <memory>
#include <vector>

class TUSBPnPGroup;
class TUSBChimeGroup;
class TUsbDeviceMonitor;

// The program's shared image lists and the two USB device watcher groups
// (bus interfaces and chimes), created once at start-up before the main
// window and kept to the end. Each list has its fixed size and count; each
// picture is either a command icon of the icon theme (the desktop's, else
// the Breeze icons built into the program) or one of our own drawings in
// resources/pictures/, rendered once at the list's size and at twice that
// for high-density screens. An index no list defines would show a plain
// stand-in tile.
class TModResource : public QObject
{
    Q_OBJECT
public:
    struct TImageList
    {
        const char *Name;
        QSize Size;
        int Count;
    };

    // Where a picture comes from.
    struct TPictureSource
    {
        enum TKind { psStandIn, psThemeIcon, psDrawing };
        TKind Kind = psStandIn;
        // The icon's theme name, or the drawing's resource path.
        QString Name;
    };

    explicit TModResource(QObject *owner = nullptr);
    // Monitor: where the USB watchers learn of plugged devices (tests).
    TModResource(std::shared_ptr<TUsbDeviceMonitor> monitor, QObject *owner);
    ~TModResource() override;

    // The image lists, in their fixed order.
    static const std::vector<TImageList> &ImageLists();
    // The list named Name, or null.
    static const TImageList *FindImageList(const QString &name);
    // Where picture Index of list Name comes from (a stand-in outside the
    // list).
    static TPictureSource PictureSource(const QString &list, int index);
    // Picture Index of list Name at the list's size; a null pixmap outside
    // the list.
    QPixmap Image(const QString &list, int index) const;
    // The same picture as an icon, with a drawing also rendered at twice the
    // size (drawn when first shown); a null icon outside the list.
    QIcon Icon(const QString &list, int index) const;
    QIcon Icon(::TImageList list, int index) const;
    // Picture Index of a shared list; a mark list gives the overlay picture
    // of its list.
    QPixmap Image(::TImageList list, int index) const;
    // The picture hooks of the views, drawn from Resources' lists through
    // the lookups of ImageIndexes.h. Resources must outlive their use.
    static TImageLookups ImageLookupsOf(const TModResource &resources);

    TUSBPnPGroup &USBGroup() { return *m_usbGroup; }
    TUSBChimeGroup &ChimeGroup() { return *m_chimeGroup; }

private:
    void FreeImages() { m_icons.clear(); }
    // The list's name of a shared list number, after resolving a mark list
    // to its list and picture; false outside.
    static bool Resolve(::TImageList list, int &index, QString &name);

    mutable QHash<QString, QIcon> m_icons;
    std::unique_ptr<TUSBPnPGroup> m_usbGroup;
    std::unique_ptr<TUSBChimeGroup> m_chimeGroup;
};

// The one instance, while the program runs (null before and after).
extern TModResource *ModResource;

// Makes Resources the program's ModResource and its pictures those of the
// views (SetImageLookups); null clears ModResource and gives the views back
// the hooks they had before.
void InstallModResource(TModResource *resources);
