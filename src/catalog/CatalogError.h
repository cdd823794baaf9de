#pragma once

#include <QString>
#include <stdexcept>

namespace tavrell::catalog {

/// An error of the field catalogue or a result table, raised to the caller:
/// a position or name outside a table, a key added twice, a value that a
/// sort key cannot read.
class CatalogError : public std::runtime_error {
public:
    enum class Kind {
        OutOfRange,    ///< a position, name or row that the table does not have
        DuplicateKey,  ///< a field name already used as a key of the map
        NoColumns,     ///< a row added to a result table without columns
        TypeMismatch,  ///< a cell that a date or numeric sort key cannot read
        NotAvailable,  ///< a service the caller relies on was not given
    };

    CatalogError(Kind kind, const QString& text)
        : std::runtime_error(text.toStdString()), m_kind(kind), m_text(text) {}

    Kind kind() const { return m_kind; }
    const QString& text() const { return m_text; }

private:
    Kind m_kind;
    QString m_text;
};

} // namespace tavrell::catalog
