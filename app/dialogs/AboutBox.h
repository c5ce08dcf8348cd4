#pragma once

// "A propos de ...": the program and its version, and per supported module
// type the newest firmware build known as released and the newest one the
// program carries an image of. The table is filled once, when the box is
// built; painting asks nothing.

#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QTreeView;
class TVersionInfo;

class TFirmwareTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct TRow
    {
        int TypeId;
        QString Texts[3];
    };

    // Every supported type, with the catalogue's answers, sorted by model
    // code without regard to case.
    explicit TFirmwareTableModel(QObject *parent = nullptr);

    const std::vector<TRow> &Rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TRow> m_rows;
};

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    // The version information is the program's (null: none known).
    explicit TAboutBox(const TVersionInfo *versionInfo, QWidget *owner = nullptr);

    QLabel *imgBanner = nullptr;
    QLabel *lblClientVersion = nullptr;
    QLabel *lblRights = nullptr;
    QLabel *lblWebSite = nullptr;
    QTreeView *VTT = nullptr;
    // Shown when no firmware library is installed (the build columns are empty).
    QLabel *lblNoFirmwareLibrary = nullptr;
    QPushButton *btnOk = nullptr;
    TFirmwareTableModel *Model() const { return m_model; }

private:
    TFirmwareTableModel *m_model = nullptr;
};
