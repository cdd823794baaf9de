/*
 * Builds a contact's business card from one row of clients. ReadBusinessCard first fills the eight
 * entries by phone kind, then lets the four phone slots pick from them, so the entries must be
 * complete before the slots are read.
 */
#include "shell/BusinessCard.h"

#include "foundation/DBase.h"
#include "foundation/RecSet.h"
#include "foundation/Visibility.h"

namespace tavrell::shell {

bool BusinessCardData::hasEntries() const
{
    return std::any_of(entries.begin(), entries.end(), [](const QString& e) { return !e.isEmpty(); });
}

QString contactNotFoundMessage()
{
    return QStringLiteral("Error finding contact.");
}

std::optional<BusinessCardData> ReadBusinessCard(DBase& db, const Visibility& visibility, int contactId)
{
    QString sql = QStringLiteral("SELECT * FROM clients WHERE id = ?");
    QVariantList params{contactId};
    // Adds the visibility condition to the query itself, so a hidden contact gives no row and
    // looks the same as a missing one.
    Visibility::restrict(sql, params, visibility.condition(u"userid"));
    auto rs = db.OpenRecordset(sql, params);
    if (rs->eof())
        return std::nullopt;
    auto col = [&](const char* name) { return rs->Cols(QString::fromLatin1(name)).toString(); };
    BusinessCardData card;
    card.ClientID = contactId;
    card.sSalute = col("Dear");
    card.name = col("Name");
    card.address = col("HAddress") + u' ' + col("HApt") + u' ' + col("HCity") + QStringLiteral(", ") + col("HState")
                   + u' ' + col("HZip") + u' ' + col("HCountry");
    // With every address part empty only the comma and blanks of the pattern remain, which counts
    // as no address.
    if (card.address.trimmed() == QStringLiteral(","))
        card.address.clear();
    card.personType = col("perstype");
    card.company = col("Field1");
    // The index is the phone kind: a slot holding 3 shows the "Cellular: " entry, so the order
    // must stay.
    static const std::pair<const char*, const char*> kinds[8] = {
        {"phome", "Home: "},       {"poffice", "Office: "}, {"pfax", "Fax: "},        {"pcell", "Cellular: "},
        {"pbeeper", "Beeper: "}, {"Email", "E-mail: "}, {"email2", "E-mail 2: "}, {"pother", "Other: "},
    };
    for (size_t k = 0; k < 8; ++k) {
        const QString value = col(kinds[k].first);
        if (!value.isEmpty())
            card.entries[k] = QString::fromLatin1(kinds[k].second) + value;
    }
    // Slots may hold kinds 8 to 21, for which the card has no entry: their line stays empty.
    for (int j = 0; j < 4; ++j) {
        const int kind = rs->Cols(QStringLiteral("phone%1").arg(j + 1)).toInt();
        if (kind >= 0 && kind < 8)
            card.phoneLines[size_t(j)] = card.entries[size_t(kind)];
    }
    rs->CloseRS();
    return card;
}

} // namespace tavrell
