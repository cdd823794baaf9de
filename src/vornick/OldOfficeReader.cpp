/*
 * Gives old column types their display names and finds columns and tables without regard to case.
 * Both lookups walk their list in order, so of two names that differ only in case the earlier one
 * wins.
 */
#include "vornick/OldOfficeReader.h"

namespace tavrell::vornick {

QString oldColumnTypeName(OldColumnType type)
{
    switch (type) {
    case OldColumnType::Boolean: return QStringLiteral("Boolean");
    case OldColumnType::Byte: return QStringLiteral("Byte");
    case OldColumnType::Integer: return QStringLiteral("Integer");
    case OldColumnType::Long: return QStringLiteral("Long Integer");
    case OldColumnType::Currency: return QStringLiteral("Currency");
    case OldColumnType::Single: return QStringLiteral("Single");
    case OldColumnType::Double: return QStringLiteral("Double");
    case OldColumnType::DateTime: return QStringLiteral("DateTime");
    case OldColumnType::Binary: return QStringLiteral("Binary");
    case OldColumnType::Text: return QStringLiteral("Text");
    case OldColumnType::OLE: return QStringLiteral("OLE");
    case OldColumnType::Memo: return QStringLiteral("Memo");
    case OldColumnType::ReplicationId: return QStringLiteral("Replication ID");
    case OldColumnType::Numeric: return QStringLiteral("Numeric");
    // There is no default label, so a compiler can warn of a type left without a name; Unknown
    // leaves the switch for the return below.
    case OldColumnType::Unknown: break;
    }
    return QStringLiteral("Unknown");
}

int OldTable::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The pointer leads into the list that tables() returns by reference, so it holds only while that
// list stays unchanged.
const OldTable* OldOfficeReader::table(const QString& name) const
{
    for (const OldTable& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace tavrell::vornick
