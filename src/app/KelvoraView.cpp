// The work area.
#include "app/KelvoraView.h"

namespace orvelle::app {

CKelvoraView::CKelvoraView(ApplicationSettings& settings, QWidget* parent)
    : QMdiArea(parent), settings_(settings)
{
    setObjectName(QStringLiteral("workArea"));
    setBackground(palette().brush(QPalette::Base));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Opening a display window first restores every matrix window to its
    // normal size; the work area must not maximize it again on activation.
    setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    AssignDefaults(settings_, this);
}

CKelvoraView::~CKelvoraView()
{
    if (settings_.RightView == this)
        settings_.RightView = nullptr;
}

void CKelvoraView::Repaint()
{
    viewport()->update();
}

QMdiArea* WorkArea(const ApplicationSettings& settings)
{
    return dynamic_cast<CKelvoraView*>(settings.RightView);
}

}  // namespace orvelle::app
