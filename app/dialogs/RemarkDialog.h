#pragma once

// "Ajouter un commentaire": edits a module's remark.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TRemarkDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TRemarkDialog(QWidget *owner = nullptr);

    // Shows Text wholly selected, so that typing replaces it.
    void SetRemark(const QString &text);
    // The text with Windows line breaks (CR LF).
    QString GetRemark() const;
    void btnClearClick();

    QPlainTextEdit *moRemark = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnClear = nullptr;
};
