#pragma once

#include <QDialog>

// "Aide pour le filtre d'affichage du logging": the packet monitor's help on
// its filter language, static texts only. Not modal.
class TLogFilterDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TLogFilterDialog(QWidget *parent = nullptr);
};
