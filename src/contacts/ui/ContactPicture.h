#pragma once

#include <QLabel>

namespace tavrell::contacts {

/// The contact's picture beside the comments: drawn as large as its box
/// allows without distorting it, so the box may take any shape the layout
/// gives it. A click is the host's to handle.
class ContactPicture : public QLabel {
    Q_OBJECT
public:
    explicit ContactPicture(QWidget* parent = nullptr);

    /// The grey silhouette shown for a contact without a picture.
    static QPixmap silhouette();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavrell::contacts
