// The About box.
#pragma once

#include <QDialog>

namespace orvelle::app {

class CAboutDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace orvelle::app
