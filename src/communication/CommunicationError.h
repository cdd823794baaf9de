#pragma once

#include <QString>
#include <stdexcept>

namespace tavrell::communication {

/// A merge, a template or a merge command that cannot be done, with the
/// words the user is told.
class CommunicationError : public std::runtime_error {
public:
    explicit CommunicationError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace tavrell::communication
