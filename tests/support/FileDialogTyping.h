#pragma once

#include "support/ModalDialogs.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tavrell::test {

/// Types `name` into the file name box of the file dialog that the next call
/// puts up, once the dialog has read its folder (as a user types), and
/// presses Enter. A dialog that does not take the name is closed, never left
/// waiting.
inline void typeInNextFileDialog(const QString& name)
{
    whenModal<QFileDialog>([name](QFileDialog* files) {
        QTimer::singleShot(200, files, [name, files] {
            auto* box = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(box, nullptr);
            box->clear();
            QTest::keyClicks(box, name);
            QTest::keyClick(box, Qt::Key_Return);
            QTimer::singleShot(3000, files, [files] {
                if (files->isVisible()) {
                    ADD_FAILURE() << "the file dialog did not take the name typed";
                    files->reject();
                }
            });
        });
    });
}

} // namespace tavrell::test
