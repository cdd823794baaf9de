#pragma once

#include "foundation/DocumentOpener.h"

#include <QList>
#include <QUrl>

namespace tavrell::test {

/// The desktop's opener, recording the links it is handed.
struct RecordingOpener : UrlOpener {
    QList<QUrl> urls;
    bool openUrl(const QUrl& url) override
    {
        urls << url;
        return true;
    }
};

} // namespace tavrell::test
