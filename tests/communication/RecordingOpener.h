#pragma once

#include "foundation/DocumentOpener.h"

#include <QList>
#include <QUrl>

namespace tavrell::test {

/// The desktop's opener, recording the links it is handed.
struct RecordingOpener : UrlOpener {
    QList<QUrl> urls;
    bool hasProgram = true;  ///< whether the desktop has a program for every file
    bool openUrl(const QUrl& url) override
    {
        urls << url;
        return true;
    }
    bool hasProgramFor(const QString&) override { return hasProgram; }
};

} // namespace tavrell::test
