#pragma once

#include "app/services/ImageLookups.h"

#include <QHash>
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
// window and kept to the end. The pictures are placeholders until the design
// assets come: each list has its fixed size and count, and each picture is a
// plain tile drawn on first use.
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

    explicit TModResource(QObject *owner = nullptr);
    // Monitor: where the USB watchers learn of plugged devices (tests).
    TModResource(std::shared_ptr<TUsbDeviceMonitor> monitor, QObject *owner);
    ~TModResource() override;

    // The image lists, in their fixed order.
    static const std::vector<TImageList> &ImageLists();
    // The list named Name, or null.
    static const TImageList *FindImageList(const QString &name);
    // Picture Index of list Name; a null pixmap outside the list.
    QPixmap Image(const QString &list, int index) const;
    // Picture Index of a shared list; a mark list gives the overlay picture
    // of its list.
    QPixmap Image(::TImageList list, int index) const;
    // The picture hooks of the views, drawn from Resources' lists through
    // the lookups of ImageIndexes.h. Resources must outlive their use.
    static TImageLookups ImageLookupsOf(const TModResource &resources);

    TUSBPnPGroup &USBGroup() { return *m_usbGroup; }
    TUSBChimeGroup &ChimeGroup() { return *m_chimeGroup; }

private:
    void FreeImages() { m_images.clear(); }

    mutable QHash<QString, QPixmap> m_images;
    std::unique_ptr<TUSBPnPGroup> m_usbGroup;
    std::unique_ptr<TUSBChimeGroup> m_chimeGroup;
};

// The one instance, while the program runs (null before and after).
extern TModResource *ModResource;

// Makes Resources the program's ModResource and its pictures those of the
// views (SetImageLookups); null clears ModResource and gives the views back
// the hooks they had before.
void InstallModResource(TModResource *resources);
