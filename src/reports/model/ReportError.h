#pragma once

#include <QString>
#include <stdexcept>

namespace tavrell::reports {

/// A report definition that cannot be read or used as it stands: stored text
/// that breaks the format (a sort level outside 1 to 3, a section number
/// outside the section count, an unreadable font text), a section or row
/// asked for that the definition does not have. The text names the report
/// and is meant to be shown to the user as it is.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace tavrell::reports
