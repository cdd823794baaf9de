#include "exchange/ContactsExport.h"

#include "contacts/ClientRec.h"
#include "exchange/ExportFile.h"
#include "exchange/ImportTargets.h"
#include "exchange/SpreadsheetText.h"
#include "foundation/DBase.h"
#include "foundation/DbError.h"

#include <QSqlQuery>

namespace tavrell::exchange {

namespace {

// The targets' positions of the address fields: six per kind (home, office,
// other) and, read under the same positions, the blocks H, O and T.
constexpr int addressFieldStart = 7;
constexpr int addressFields = 6;

} // namespace

void ContactsExport::ExportContactstoCSV(DBase& db, const ExportRequest& request)
{
    const QList<ImportTarget> targets = ImportTargets::contactTargets();
    QStringList labels;
    QStringList columns;
    for (const ImportTarget& t : targets) {
        labels.append(ImportTargets::headerName(t.label));
        columns.append(QStringLiteral("COALESCE(%1, '')").arg(t.column));
    }
    const int addrUse = int(columns.size());
    columns.append(QStringLiteral("COALESCE(Addr_Use, 0)"));

    const Visibility::Condition owners = request.ownerCondition(u"userid");
    const QString where = owners.all() ? QString() : QStringLiteral(" WHERE ") + owners.sql;

    try {
        ExportFile file(request.file, ExportFile::Encoding::Utf8WithBom);
        file.writeLine(csvLine(labels));
        const int total = db.scalar(QStringLiteral("SELECT COUNT(*) FROM clients") + where, owners.params).toInt();
        request.advance(0, total);
        int done = 0;
        db.readRows(QStringLiteral("SELECT %1 FROM clients%2 ORDER BY Name, id").arg(columns.join(u','), where),
                    owners.params, [&](QSqlQuery& q) {
                        QStringList values;
                        values.reserve(targets.size());
                        while (q.next()) {
                            values.clear();
                            for (int i = 0; i < int(targets.size()); ++i)
                                values.append(q.value(i).toString());
                            // A stored address use out of range is read as home, so every
                            // address still goes out under a kind and comes back on import.
                            const int stored = q.value(addrUse).toInt();
                            const auto inUse = stored >= 0 && stored <= 2 ? contacts::AddressKind(stored)
                                                                          : contacts::AddressKind::Home;
                            const std::array<contacts::AddressKind, 3> blocks = contacts::addressBlocks(inUse);
                            for (int b = 0; b < 3; ++b) {
                                const int kindStart = addressFieldStart + int(blocks[b]) * addressFields;
                                for (int f = 0; f < addressFields; ++f)
                                    values[kindStart + f] = q.value(addressFieldStart + b * addressFields + f).toString();
                            }
                            const QString name = values.first();
                            // Contacts' texts come from anyone who typed or imported them:
                            // a spreadsheet opening the file must show them, not run them.
                            for (QString& v : values)
                                v = toSpreadsheetText(v);
                            file.writeLine(csvLine(values));
                            request.say(QStringLiteral("Exporting ") + name);
                            if (++done % 500 == 0)
                                request.advance(done, total);
                        }
                    });
        file.commit();
        request.advance(total, total);
    } catch (const DbError& e) {
        throw ExportError(e.text());
    }
    request.say(QStringLiteral("Finished"));
}

} // namespace tavrell::exchange
