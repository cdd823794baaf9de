#pragma once

// The database management window over an installation of its own whose ini
// file names an office file with 20 test rows; the window suites derive
// from it and open the window when their set-up is done.
#include "VornickTestOffice.h"
#include "foundation/IniFile.h"
#include "support/Installation.h"
#include "support/ScriptedMessages.h"
#include "support/WidgetFixture.h"
#include "vornick/ui/frmVornick.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace tavrell::test {

class VornickWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        installation = std::make_unique<Installation>(dir.path());
        office = dir.filePath(QStringLiteral("office.db"));
        makeOffice(office, 20);
        ASSERT_TRUE(WriteIniValue(QStringLiteral("Database"), programSection(), office));
    }
    void TearDown() override
    {
        window.reset();
        installation.reset();
    }
    void open()
    {
        window = std::make_unique<vornick::frmVornick>();
        ASSERT_TRUE(showActive(window.get()));
    }
    template <class T>
    T* find(const char* name) const
    {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void type(const char* name, const QString& text)
    {
        auto* edit = find<QLineEdit>(name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    QTemporaryDir dir;
    std::unique_ptr<Installation> installation;
    std::unique_ptr<vornick::frmVornick> window;
    ScriptedMessages messages;
    QString office;
};

} // namespace tavrell::test
