/*
 * Holds the catalogue of fields that the columns of an import file can be mapped to, and picks the
 * part of it that an import mode uses. The constructor fills one list per target table: four have
 * their columns written out here, the three user-field lists come from the source it is given,
 * asked by the name of the value table. The lists stay as built, and the lookups return pointers
 * into them, so those pointers hold only while the ImportTargets object lives and is not assigned
 * to.
 */
#include "exchange/ImportTargets.h"

#include "controls/UDFMaster.h"
#include "foundation/Session.h"
#include "foundation/Vocabulary.h"

namespace tavrell::exchange {

namespace {

// Each row gives label, column and kind; the table is the same for the whole list and is put on
// every target here. The order of the rows is kept.
QList<ImportTarget> fixed(ImportTargetTable table, std::initializer_list<std::tuple<QString, const char*, FieldTypeCode>> rows)
{
    QList<ImportTarget> out;
    for (const auto& [label, column, kind] : rows)
        out.append({label, QString::fromLatin1(column), table, kind});
    return out;
}

QList<ImportTarget> userTargets(const UserFieldSource& source, const QString& valueTable, ImportTargetTable table)
{
    QList<ImportTarget> out;
    // The constructor's default source is an empty std::function, and calling one throws
    // std::bad_function_call. Without a source the list simply has no targets.
    if (!source)
        return out;
    for (const ImportUserField& f : source(valueTable))
        out.append({f.description, f.column, table, f.type});
    return out;
}

} // namespace

// The labels are menu texts, so a header name has to be compared with headerName(label) rather
// than with the label: "&SSN/Tax ID" still carries its accelerator mark here.
QList<ImportTarget> ImportTargets::contactTargets()
{
    using namespace FieldType;
    const auto T = ImportTargetTable::Contact;
    return fixed(T, {{"Full Name", "Name", Text}, {"Title", "Salute", Text}, {"First Name", "FirstNme", Text},
                     {"Middle Name", "Middle", Text}, {"Last Name", "Surname", Text}, {"Suffix", "Suffix", Text},
                     {"Salutation", "dear", Text}, {"Home Address", "HAddress", Text}, {"Home Apt/Suite", "HApt", Text},
                     {"Home City", "HCity", Text}, {"Home State", "HState", Text}, {"Home Zip", "HZip", Text},
                     {"Home Country", "HCountry", Text}, {"Office Address", "OAddress", Text},
                     {"Office Apt/Suite", "OApt", Text}, {"Office City", "OCity", Text}, {"Office State", "OState", Text},
                     {"Office Zip", "OZip", Text}, {"Office Country", "OCountry", Text}, {"Other Address", "TAddress", Text},
                     {"Other Apt/Suite", "TApt", Text}, {"Other City", "TCity", Text}, {"Other State", "TState", Text},
                     {"Other Zip", "TZip", Text}, {"Other Country", "TCountry", Text}, {"Home Phone", "PHome", Text},
                     {"Office Phone", "POffice", Text}, {"Fax", "PFax", Text}, {"Cellular", "PCell", Text},
                     {"Beeper", "PBeeper", Text}, {"Other Phone", "POther", Text}, {"Email", "EMail", Text},
                     {"Email 2", "EMail2", Text}, {"Company", "Field1", Text}, {"Nickname", "Field2", Text},
                     {"&SSN/Tax ID", "Field3", Text}, {"Comments", "Comments", Text}, {"Person Type", "PersType", Text}});
}

QString ImportTargets::headerName(const QString& label)
{
    QString out;
    out.reserve(label.size());
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == u'&') {
            // A doubled mark gives one "&", and ++i steps over the second so that it is not taken
            // for a mark of its own: "A && B" becomes "A & B", "&&&X" becomes "&X". A single "&",
            // also one at the very end, is dropped.
            if (i + 1 < label.size() && label[i + 1] == u'&')
                out += label[++i];
            continue;
        }
        out += label[i];
    }
    return out;
}

ImportTargets::ImportTargets(const UserFieldSource& userFields)
{
    using namespace FieldType;
    const QString project = QString::fromLatin1(Vocabulary::ProjectTerm);
    const QString projects = QString::fromLatin1(Vocabulary::ProjectTermPlural);
    // Takes one letter off the plural, which fits a term whose plural only adds an "s", as
    // "Projects" gives "Project".
    const QString singular = projects.left(projects.size() - 1);

    m_lists.append({QStringLiteral("Contact Fields"), ImportTargetTable::Contact, contactTargets()});
    // A user-field list is added even when it has no targets, so list() finds an entry for its
    // table and listsForMode() can pass the pointer on.
    m_lists.append({QStringLiteral("Contact Personal Fields"), ImportTargetTable::ContactUserFields,
                    userTargets(userFields, QStringLiteral("clntudf"), ImportTargetTable::ContactUserFields)});
    m_lists.append({QStringLiteral("Contact ") + QString::fromLatin1(Vocabulary::FinancialTerm) + QStringLiteral(" Fields"),
                    ImportTargetTable::ContactUserFields2,
                    userTargets(userFields, QStringLiteral("clntudf2"), ImportTargetTable::ContactUserFields2)});
    const auto P = ImportTargetTable::Project;
    m_lists.append({singular + QStringLiteral(" Fields"), P,
                    fixed(P, {{singular + " Name/Number", "accnum", Text}, {singular + " Title", "Title", Text},
                              {singular + " Date Opened", "DateOpen", Date}, {singular + " Date Closed", "DateClose", Date},
                              {singular + " Notes", "Notes", Text}, {singular + " File Storage", "field1", Text},
                              {QStringLiteral("Status"), "Status", Text},
                              {singular + " " + QString::fromLatin1(Vocabulary::ClassTerm), "Type", Text},
                              {singular + " Type", "subType", Text}})});
    m_lists.append({project + QStringLiteral(" Details Fields"), ImportTargetTable::ProjectUserFields,
                    userTargets(userFields, QStringLiteral("projudf"), ImportTargetTable::ProjectUserFields)});
    const auto C = ImportTargetTable::Commitment;
    m_lists.append({QStringLiteral("Commitment Fields"), C,
                    fixed(C, {{QStringLiteral("Date"), "StartD", Date}, {QStringLiteral("Start Time"), "StartT", Time},
                              {QStringLiteral("End Time"), "EndT", Time}, {QStringLiteral("Description"), "TheText", Text},
                              {QStringLiteral("Contact"), "contact", Text}, {singular, "project", Text}})});
    const auto B = ImportTargetTable::BillingAccount;
    // Shares the column names accnum, Title and Notes with the project list; only the table value
    // tells the two kinds of target apart.
    m_lists.append({QStringLiteral("Billing "), B,
                    fixed(B, {{QStringLiteral("Billing Account Name/#"), "accnum", Text},
                              {QStringLiteral("Billing Account Title"), "Title", Text},
                              {QStringLiteral("Billing Account Notes"), "Notes", Text},
                              {QStringLiteral("Opening Balance"), "OpenBal", Number},
                              {QStringLiteral("Opening Retainer Balance"), "OpenRetBal", Number}})});
}

// The constructor adds one list for each value of ImportTargetTable, so nullptr comes back only
// for a number outside the enumeration.
const ImportTargetList* ImportTargets::list(ImportTargetTable table) const
{
    for (const ImportTargetList& l : m_lists)
        if (l.table == table)
            return &l;
    return nullptr;
}

// The order of the tables decides which target wins when labels are equal, since a later match
// replaces an earlier one: a contact user field described as "Company" takes the place of the
// fixed "Company". A mode that is not one of the four imports gets an empty list.
QList<const ImportTargetList*> ImportTargets::listsForMode(ImportExportMode mode) const
{
    using T = ImportTargetTable;
    QList<T> tables;
    switch (mode) {
    case ImportExportMode::ImportContacts: tables = {T::Contact, T::ContactUserFields, T::ContactUserFields2}; break;
    case ImportExportMode::ImportProjects:
        tables = {T::Contact, T::ContactUserFields, T::ContactUserFields2, T::Project, T::ProjectUserFields};
        break;
    case ImportExportMode::ImportBillingAccounts:
        tables = {T::Contact, T::ContactUserFields, T::ContactUserFields2, T::BillingAccount};
        break;
    case ImportExportMode::ImportSchedule: tables = {T::Commitment}; break;
    default: break;
    }
    QList<const ImportTargetList*> out;
    for (const T t : tables)
        out.append(list(t));
    return out;
}

UserFieldSource sessionUserFields()
{
    // Nothing is captured: the session's user is looked up on every call, so the source follows
    // the session at that moment and not the one it was made in.
    return [](const QString& valueTable) {
        QList<ImportUserField> out;
        const int user = currentSession().userId();
        controls::UDFMaster& master = controls::UDFMaster1();
        const int n = master.GetNumUDFs(valueTable, user);
        // Rows of the field master count from 1 to n inclusive. A row without a definition is
        // skipped, so the result can be shorter than n.
        for (int row = 1; row <= n; ++row)
            if (const controls::UdfDefinition* d = master.FillUDF(valueTable, user, row))
                out.append({d->Col, d->Descrpn, FieldTypeCode(d->Type)});
        return out;
    };
}

} // namespace tavrell::exchange
