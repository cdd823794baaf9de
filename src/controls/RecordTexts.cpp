/*
 * Reads the texts shown for a product id and for a code of a code list. ProductInfoText passes its
 * reading step to firstRow, which opens the query, hands over the first row and absorbs a DbError;
 * ChoiceDescText reads a single value and handles the error itself.
 */
#include "controls/RecordTexts.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"

namespace tavrell::controls {

namespace {

// Runs `read` on the first row of the query; false when there is none or the
// database refuses (a display lookup never interrupts what it serves).
template <typename Read>
bool firstRow(DBase& db, const QString& sql, int id, Read read)
{
    if (id == 0)
        return false;
    try {
        auto rs = db.OpenRecordset(sql, {id});
        if (rs->eof())
            return false;
        read(*rs);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

} // namespace

// The result of firstRow is not needed: `symbol` starts empty, and the reading step that fills it
// does not run for id 0 or a missing row.
QString ProductInfoText(DBase& db, int productId, int* secType, int* industry, int* assetClass)
{
    QString symbol;
    firstRow(db, QStringLiteral("SELECT symbol, prod_cat_sectype, prod_cat_asset, ind_cat FROM products WHERE id = ?"),
             productId, [&](RecSet& rs) {
                 symbol = rs.Cols(QStringLiteral("symbol")).toString();
                 if (secType)
                     *secType = rs.Cols(QStringLiteral("prod_cat_sectype")).toInt();
                 if (industry)
                     *industry = rs.Cols(QStringLiteral("ind_cat")).toInt();
                 if (assetClass)
                     *assetClass = rs.Cols(QStringLiteral("prod_cat_asset")).toInt();
             });
    return symbol;
}

QString ChoiceDescText(DBase& db, const QString& tag, int code)
{
    if (code == 0)
        return QStringLiteral("Unspecified");
    try {
        const QVariant v = db.scalar(QStringLiteral("SELECT Descrpn FROM choices WHERE tag = ? AND idx = ?"), {tag, code});
        if (v.isValid() && !v.isNull())
            return v.toString();
    } catch (const DbError&) {
    }
    // Reached alike for a code the list lacks, a null description and a failed read.
    return QStringLiteral("Unspecified");
}

} // namespace tavrell
