#pragma once

#include <QString>
#include <stdexcept>

namespace tavrell::billing {

/// A billing write the operation refused before it changed anything (a right
/// the user lacks, a row another workstation deleted, a value the row may not
/// take), with the text to show the user.
class BillingRefusal : public std::runtime_error {
public:
    explicit BillingRefusal(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace tavrell::billing
