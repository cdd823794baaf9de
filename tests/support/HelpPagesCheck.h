#pragma once

// Checks of the help pages that F1 opens in the program's windows: each
// window registered with the help topics opens a page of its own, which the
// help window can read and which is titled.

#include "shell/HelpTopics.h"

#include <QFile>
#include <QMap>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <gtest/gtest.h>

namespace tavrell::test {

/// The text of a help page's resource; empty when it cannot be read.
inline QString helpPageText(const QUrl& page)
{
    QFile file(u':' + page.path());
    if (page.scheme() != QLatin1String("qrc") || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

/// A page the help topics list is readable and carries its title: the
/// file's title, or for a section ("#anchor") the section's heading.
inline void expectReadableTitledPage(const shell::HelpPage& page, const std::string& who)
{
    const QString text = helpPageText(page.source);
    ASSERT_FALSE(text.isEmpty()) << who << ": " << page.source.toString().toStdString() << " cannot be read";
    EXPECT_FALSE(page.title.isEmpty()) << who;
    const QString heading = page.source.hasFragment()
                                ? QStringLiteral("<a name=\"%1\">%2</a>").arg(page.source.fragment(), page.title)
                                : QStringLiteral("<title>%1</title>").arg(page.title);
    EXPECT_TRUE(text.contains(heading)) << who << ": " << page.source.toString().toStdString() << " lacks "
                                        << heading.toStdString();
}

/// Every registered window's contexts open a readable, titled page that is
/// neither the start page, the main window's nor the list of every page,
/// and no two windows share a page unless they share its context or are
/// named together in `sharing` (class names of windows of one topic).
inline void expectEveryWindowHasItsOwnPage(const QUrl& mainWindowPage = {}, const QSet<QString>& sharing = {})
{
    const shell::HelpTopics& topics = shell::HelpTopics::instance();
    QMap<QUrl, QSet<int>> contextsOfPage;
    QMap<QUrl, QString> windowOfPage;
    ASSERT_FALSE(topics.windows().isEmpty());
    for (const shell::HelpWindowEntry& entry : topics.windows()) {
        const QString window = QString::fromLatin1(entry.window->className());
        const std::string who = window.toStdString();
        ASSERT_FALSE(entry.contexts.isEmpty()) << who;
        EXPECT_EQ(topics.windowContext(entry.window), entry.contexts.first()) << who;
        for (const int context : entry.contexts) {
            const QUrl page = topics.pageFor(context);
            EXPECT_NE(page, shell::HelpTopics::contentsPage()) << who << " context " << context << " has no page";
            EXPECT_NE(page, shell::HelpTopics::startPage()) << who << " context " << context;
            if (window != QLatin1String("tavrell::shell::frmMain") && !mainWindowPage.isEmpty()) {
                EXPECT_NE(page, mainWindowPage) << who << " context " << context << " opens the main window's page";
            }
            const auto found = std::find_if(topics.pages().cbegin(), topics.pages().cend(),
                                            [&](const shell::HelpPage& p) { return p.source == page; });
            if (found == topics.pages().cend())
                continue;
            expectReadableTitledPage(*found, who);
            const bool together = sharing.contains(window) && sharing.contains(windowOfPage.value(page));
            if (windowOfPage.contains(page) && windowOfPage.value(page) != window && !together) {
                EXPECT_TRUE(contextsOfPage.value(page).contains(context))
                    << who << " shares " << page.toString().toStdString() << " with "
                    << windowOfPage.value(page).toStdString();
            }
            windowOfPage.insert(page, window);
            contextsOfPage[page].insert(context);
        }
    }
}

} // namespace tavrell::test
