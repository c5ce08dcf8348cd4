#pragma once

// A label that shows a text as a link to one of the maker's pages (the
// addresses are settings of the installation). Activating it opens the
// address through OpenWebLink (http and https only). Without an address the
// label shows the text plainly; windows that only have the link hide it.

#include <QString>

class QLabel;
class QWidget;

QLabel *NewWebLinkLabel(const QString &text, const QString &address, QWidget *parent = nullptr);
