/*
 * Two pictures are painted here, the logo and the priority square, while those for activity types
 * and list kinds are standard icons of the application's style. A number outside its table gives a
 * null icon instead of a read past the end. Only the activity icons are cached, in statics that
 * last from call to call and are emptied when the style changes; the others are built anew on each
 * call.
 */
#include "foundation/ui/SharedImages.h"

#include "foundation/Vocabulary.h"

#include <QApplication>
#include <QPointer>
#include <array>
#include <QPainter>
#include <QStyle>

namespace tavrell::SharedImages {

// Everything scales with `size`: at 64 the white disc starts at 3.2 and is 57.6 across, and the
// letter's font is int(38.4) = 38 pixels.
QPixmap logo(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(size * 0.05, size * 0.05, size * 0.9, size * 0.9));
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(int(size * 0.6));
    p.setFont(font);
    p.setPen(accentColour());
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("T"));
    return pixmap;
}

QIcon activityTypeIcon(int code)
{
    // Travel, Phone, Mail, E-Mail, Fax, Appointment, Meeting, Task, Other.
    static const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_ArrowForward,     QStyle::SP_MessageBoxInformation, QStyle::SP_FileIcon,
        QStyle::SP_DialogYesButton,  QStyle::SP_DriveFDIcon,           QStyle::SP_FileDialogDetailedView,
        QStyle::SP_DirHomeIcon,      QStyle::SP_DialogApplyButton,     QStyle::SP_FileDialogInfoView,
    };
    static_assert(std::size(pictures) == 9);
    QStyle* style = QApplication::style();
    if (code < 0 || code >= Vocabulary::activityTypeCount() || code >= int(std::size(pictures)) || !style)
        return {};
    // Grids ask for the picture of every row they paint; a standard icon is
    // decoded anew each time it is made, so each is made once per style.
    static QPointer<QStyle> madeFor;
    static std::array<QIcon, std::size(pictures)> made;
    // The QPointer turns null when its style is destroyed, so a new style at the same address is
    // not taken for the old one. The icons are then dropped and made again on demand.
    if (madeFor != style) {
        made = {};
        madeFor = style;
    }
    if (made[size_t(code)].isNull())
        made[size_t(code)] = style->standardIcon(pictures[code]);
    return made[size_t(code)];
}

QIcon priorityIcon(int priority)
{
    static const QColor colours[] = {QColor(255, 0, 0), QColor(255, 255, 0), QColor(255, 255, 255),
                                     QColor(192, 192, 192), QColor(0, 255, 255)};
    if (priority < 1 || priority > int(std::size(colours)))
        return {};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(64, 64, 64));
    // Priorities count from 1, the table from 0: priority 1 takes index 0, red, and 5 takes index
    // 4.
    p.setBrush(colours[priority - 1]);
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    // The painter has to let go of the pixmap before the icon takes its copy.
    p.end();
    return QIcon(pixmap);
}

QIcon listKindIcon(int kind)
{
    // Contact, project, account, billing account, product.
    static const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_DirHomeIcon, QStyle::SP_DirIcon, QStyle::SP_DriveHDIcon,
        QStyle::SP_FileDialogListView, QStyle::SP_FileDialogContentsView,
    };
    // Raising ListKindCount without adding a picture stops the build here.
    static_assert(std::size(pictures) == ListKindCount);
    if (kind < 0 || kind >= ListKindCount || !QApplication::style())
        return {};
    return QApplication::style()->standardIcon(pictures[kind]);
}

} // namespace tavrell::SharedImages
