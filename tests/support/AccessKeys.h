#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QStringList>
#include <QTabBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace tavrell::test {

/// The access keys a user can press in `root` as it stands: those of its
/// shown captions, buttons, check boxes and tabs, each letter with the texts
/// that hold it, and those of `extra` (a menu title the view puts above it).
inline QMap<QString, QStringList> shownAccessKeys(const QWidget& root, const QStringList& extra = {})
{
    QMap<QString, QStringList> keys;
    const auto add = [&keys](const QString& text) {
        const QString key = QKeySequence::mnemonic(text).toString().toUpper();
        if (!key.isEmpty())
            keys[key] << text;
    };
    for (const QString& text : extra)
        add(text);
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&root))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            add(label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            add(button->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(w); group && group->isCheckable())
            add(group->title());
        else if (const auto* bar = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i))
                    add(bar->tabText(i));
    }
    return keys;
}

/// Whether no access key of `root` is held twice: Qt then only moves the
/// focus between the holders, and the key opens or presses none of them.
inline testing::AssertionResult eachAccessKeyOnce(const QWidget& root, const QStringList& extra = {})
{
    QStringList twice;
    const QMap<QString, QStringList> keys = shownAccessKeys(root, extra);
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (it.value().size() > 1)
            twice << it.key() + ": " + it.value().join(QStringLiteral(", "));
    if (twice.isEmpty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << twice.join(QStringLiteral("; ")).toStdString();
}

} // namespace tavrell::test
