// The work area, the right pane of the main window: a plain area on which
// computation progress windows and display windows appear as child windows
// with caption, close, minimize and maximize boxes and a sizing border.
#pragma once

#include <QMdiArea>

#include "core/ApplicationSettings.h"

namespace orvelle::app {

class CKelvoraView final : public QMdiArea, public View {
    Q_OBJECT
public:
    // Records itself as RightView and assigns every start-up default.
    explicit CKelvoraView(ApplicationSettings& settings, QWidget* parent = nullptr);
    ~CKelvoraView() override;

    void Repaint() override;

private:
    ApplicationSettings& settings_;
};

// The work area recorded in the settings (RightView), or nullptr before the
// main window exists. Display windows are added to it as sub-windows.
QMdiArea* WorkArea(const ApplicationSettings& settings);

}  // namespace orvelle::app
