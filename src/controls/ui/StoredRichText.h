#pragma once

#include <QImage>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

namespace tavrell::controls {

/// What a text document is given for a resource it is not to read (a
/// picture or style sheet a stored text or a page names): an empty style
/// sheet, a transparent picture of one pixel. A picture that is none would
/// send the layout to the file itself, and no answer at all the document.
inline QVariant unreadResource(int type)
{
    if (type != QTextDocument::ImageResource)
        return QVariant(QString());
    QImage nothing(1, 1, QImage::Format_ARGB32);
    nothing.fill(Qt::transparent);
    return nothing;
}

/// The document of a box that shows a stored rich text (a description, a
/// step's instructions): a picture or style sheet the text names is never
/// read from this computer's files. A colleague's "<img src=...>" would
/// otherwise show any picture of this user's, and one naming a pipe or a
/// device stopped the program for good as the box was shown. The
/// program's own resources still load.
class StoredTextDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (name.scheme() == QLatin1String("qrc"))
            return QTextDocument::loadResource(type, name);
        return unreadResource(type);
    }
};

/// Gives `box` a document that reads nothing the text names (see
/// `StoredTextDocument`); called as the box is made, before anything is
/// connected to its document.
inline void showStoredTextsOnly(QTextEdit* box)
{
    auto* document = new StoredTextDocument(box);
    document->setDefaultFont(box->font());
    box->setDocument(document);
}

} // namespace tavrell::controls
