#pragma once

#include "support/QtPrinters.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace tavrell::test {

/// Fixes the regional settings to those of the United States for one test,
/// so that expected short dates, times and amounts can be written out.
class UsLocaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace tavrell::test
