#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace tavrell::vornick {

/// The column types of an old office database (a Jet 4 .mdb file).
enum class OldColumnType {
    Boolean,       ///< bool; never Null in the old engine
    Byte,          ///< 0 to 255, as int
    Integer,       ///< 16 bits, as int
    Long,          ///< 32 bits, as int
    Currency,      ///< `Currency`, exact
    Single,        ///< float, the file's own value
    Double,        ///< double
    DateTime,      ///< QDateTime (see decodeOldValue)
    Binary,        ///< QByteArray (at most 255 bytes)
    Text,          ///< QString, at most `OldColumn::size` characters
    OLE,           ///< QByteArray of any length
    Memo,          ///< QString of any length
    ReplicationId, ///< QString: a GUID in braces
    Numeric,       ///< `DecimalNumber`, exact
    Unknown,       ///< a type this reader does not know: QString as delivered
};

/// The type's name as the old engine's tools show it ("Long Integer", "Text").
QString oldColumnTypeName(OldColumnType type);

/// One column of an old table, as the file declares it.
struct OldColumn {
    QString name;          ///< as the file spells it
    OldColumnType type = OldColumnType::Unknown;
    /// The old engine's field size: characters for Text, bytes for the fixed
    /// types (Boolean and Byte 1, Integer 2, Long and Single 4, Currency,
    /// Double and DateTime 8, ReplicationId 16, Numeric 17), the declared
    /// bytes for Binary; 0 for Memo, OLE and Unknown, which have no limit.
    int size = 0;
    int precision = 0;     ///< Numeric only: digits in all
    int scale = 0;         ///< Numeric only: digits after the point
    bool nullable = true;  ///< false for a required column (and every Boolean)
    QString typeText;      ///< the declaration as the tools gave it, for messages

    friend bool operator==(const OldColumn&, const OldColumn&) = default;
};

/// One table of an old office database.
struct OldTable {
    QString name;          ///< as the file spells it
    QList<OldColumn> columns;

    /// The position of the column named `name`, matched without case as the
    /// old engine matched names; -1 when there is none.
    int columnIndex(const QString& name) const;
};

/// The rows of one old table, read forward once. Each row holds one value per
/// column, in the table's column order, typed as `OldColumnType` says; a Null
/// is an invalid QVariant, apart from an empty text (a QString) and 0.
class OldRowStream {
public:
    virtual ~OldRowStream() = default;
    /// Puts the next row into `row`; false past the last one. Throws
    /// OfficeFileError naming the file, the table and what failed.
    virtual bool next(QVariantList* row) = 0;
};

/// Reads an old office database (a Jet 4 .mdb file) that the upgrade
/// converts: its tables and columns, and each table's rows as typed values.
/// A reader never writes the file. Names are kept as the file spells them and
/// found without regard to case.
class OldOfficeReader {
public:
    virtual ~OldOfficeReader() = default;

    /// The file read.
    virtual QString path() const = 0;
    /// The file's own tables (not the old engine's system tables), in the
    /// file's order.
    virtual const QList<OldTable>& tables() const = 0;
    /// The table named `name`, matched without case; null when there is none.
    const OldTable* table(const QString& name) const;
    /// Starts reading the rows of the table named `name` (matched without
    /// case). Throws OfficeFileError when there is no such table or the read
    /// cannot start.
    virtual std::unique_ptr<OldRowStream> rows(const QString& name) = 0;
};

} // namespace tavrell::vornick
