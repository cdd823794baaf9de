/*
 * Paints a contact's picture, or a grey silhouette, centred in whatever rectangle the layout gives
 * the label.
 */
#include "contacts/ui/ContactPicture.h"

#include <QPainter>
#include <QPixmap>

namespace tavrell::contacts {

namespace {

constexpr int SilhouetteSize = 96;

} // namespace

ContactPicture::ContactPicture(QWidget* parent) : QLabel(parent)
{
    setFrameShape(QFrame::Box);
    // Ignored in both directions keeps a large picture's own size from driving the layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

QPixmap ContactPicture::silhouette()
{
    QPixmap pix(SilhouetteSize, SilhouetteSize);
    pix.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb0, 0xb0, 0xb0));
    const double s = SilhouetteSize;
    p.drawEllipse(QPointF(s / 2.0, s * 0.36), s * 0.18, s * 0.2);
    p.drawEllipse(QPointF(s / 2.0, s * 1.0), s * 0.36, s * 0.34);
    return pix;
}

QSize ContactPicture::sizeHint() const
{
    return {SilhouetteSize, SilhouetteSize};
}

void ContactPicture::paintEvent(QPaintEvent* event)
{
    // Calls QFrame and not QLabel, which would draw the pixmap unscaled under the fitted one.
    QFrame::paintEvent(event);
    const QPixmap pix = pixmap();
    const QRect box = contentsRect();
    if (pix.isNull() || box.isEmpty())
        return;
    // A 200 by 100 picture in a 96 by 96 box becomes 96 by 48, with 24 pixels left above it.
    const QSize size = pix.size().scaled(box.size(), Qt::KeepAspectRatio);
    const QRect target(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                       size.width(), size.height());
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, pix);
}

} // namespace tavrell::contacts
